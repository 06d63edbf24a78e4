// SPDX-License-Identifier: MIT
#include "platform/files/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ground/quoted.h"

namespace zumi {

RunFiles::~RunFiles() {
    for (const std::string& path : made_) unlink(path.c_str());
}

// Two writers into one regular file spoil it; a device or a pipe (/dev/null) may serve twice.
void RunFiles::add(std::string what, const struct stat& status) {
    if (!S_ISREG(status.st_mode)) return;
    for (const Given& g : given_)
        if (g.device == status.st_dev && g.inode == status.st_ino)
            throw RunFileError{g.what + " and " + what + " are the same file"};
    given_.push_back(Given{std::move(what), status.st_dev, status.st_ino});
}

void RunFiles::input(const std::string& option, const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) add(option + " " + quote_piece(path), status);
}

void RunFiles::keep_out(const std::string& folder, bool (*owned)(std::string_view name), std::string whose) {
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0) kept_out_.push_back(KeptOut{status.st_dev, status.st_ino, owned, std::move(whose)});
}

void RunFiles::output(const std::string& option, const std::string& path) {
    // The folder the name stands in, found as the system finds it (a symlink, "..").
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    struct stat in {};
    if (!kept_out_.empty() && stat(folder.c_str(), &in) == 0)
        for (const KeptOut& k : kept_out_)
            if (k.device == in.st_dev && k.inode == in.st_ino && k.owned(name))
                throw RunFileError{option + " " + quote_piece(path) + " is kept by " + k.whose};
    // Made here when missing, else opened as it is: nothing in it changes until the run writes.
    bool made = true;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) throw RunFileError{"cannot create " + escaped(path) + ": " + std::strerror(errno)};
    if (made) made_.push_back(path);
    struct stat status {};
    const bool known = fstat(fd, &status) == 0;
    close(fd);
    if (known) add(option + " " + quote_piece(path), status);
}

void RunFiles::trace() {
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) == 0) add("standard output", status);
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ground/quoted.h"

namespace zumi {

// Opens a descriptor, wraps it in a stdio stream and passes the result of each later write, flush
// and close through check, which keeps the first failure in error_. Once error_ is set, write
// refuses, while write_at still tries as long as the stream is open. close and discard set file_
// to null, which the other methods test first.
OutputFile::OutputFile(const std::string& path, Opening how) : path_(path) {
    constexpr int writing = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    int fd = how == Opening::anew ? open(path.c_str(), writing | O_CREAT | O_EXCL | O_NOFOLLOW, 0644)
                                  : open(path.c_str(), writing | O_CREAT | O_EXCL, 0666);
    // O_EXCL makes the first open fail on an existing path, so success means this run created the
    // file.
    made_ = fd >= 0;
    // made_ is already settled as false here, which keeps discard from unlinking a file that was
    // there before.
    if (fd < 0 && errno == EEXIST && how == Opening::as_found) fd = open(path.c_str(), writing);
    // fdopen with "w" does not truncate, so the old contents last until the first write.
    if (fd >= 0) file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        error_ = "cannot create " + escaped(path) + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
    }
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::check(bool ok) {
    if (!ok && error_.empty()) {
        error_ = "cannot write " + escaped(path_) + ": " + std::strerror(errno);
        if (file_ != nullptr) std::fflush(file_);  // what a failed flush kept back is dropped
    }
    // A step that went well still reports false after an earlier failure.
    return ok && error_.empty();
}

bool OutputFile::write(std::string_view bytes) {
    if (file_ == nullptr || !error_.empty()) return false;
    if (!emptied_) {
        // Set before the attempt, so emptying is tried only once.
        emptied_ = true;
        // Only a regular file holds something to empty: a device or a pipe takes writes as they come.
        struct stat status {};
        if (fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode) && !check(ftruncate(fileno(file_), 0) == 0))
            return false;
    }
    return check(std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size());
}

bool OutputFile::write_at(std::int64_t offset, std::string_view bytes) {
    if (file_ == nullptr) return false;
    // The chain stops at the first failing call, whose errno check then reads.
    return check(fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                 std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() &&
                 fseeko(file_, 0, SEEK_END) == 0);
}

bool OutputFile::flush() { return file_ != nullptr && check(std::fflush(file_) == 0); }

bool OutputFile::close() {
    if (file_ == nullptr) return error_.empty();
    if (error_.empty()) check(std::fflush(file_) == 0);
    std::FILE* const file = file_;
    // Cleared before fclose, because a failure makes check flush file_, and that stream would
    // already be closed.
    file_ = nullptr;
    return check(std::fclose(file) == 0);
}

void OutputFile::discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    // Unlinked by name, and only when the constructor created it.
    if (made_) unlink(path_.c_str());
}

void OutputFile::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
}

std::optional<std::int64_t> OutputFile::size() const {
    struct stat status {};
    // fstat does not count bytes still in the stdio buffer.
    if (file_ == nullptr || fstat(fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return status.st_size;
}

}  // namespace zumi

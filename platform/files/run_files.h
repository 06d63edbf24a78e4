// SPDX-License-Identifier: MIT
#pragma once
// The files a run is given, checked before anything is written: outputs that can be made, and
// no file given for two things. The checks change no file that exists; a file they create is
// removed again when the start is refused.
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace zumi {

// A file given that cannot serve: one line, ready to print.
struct RunFileError {
    std::string message;
};

class RunFiles {
public:
    RunFiles() = default;
    ~RunFiles();
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // A file read by the run (the script, the record replayed).
    void input(const std::string& option, const std::string& path);
    // Outputs may not be files of `folder` whose names `owned` claims (the history's index
    // and records): given before the outputs.
    void keep_out(const std::string& folder, bool (*owned)(std::string_view name), std::string whose);
    // A file written by the run: it can be opened for writing, and is made when it is missing.
    void output(const std::string& option, const std::string& path);
    // Standard output, where the trace goes: no other file may be the same.
    void trace();
    // The start is sure: the files made stay, whatever comes.
    void begin() { made_.clear(); }

private:
    struct Given {
        std::string what;  // how the messages name it
        dev_t device;
        ino_t inode;
    };
    void add(std::string what, const struct stat& status);

    struct KeptOut {
        dev_t device;
        ino_t inode;
        bool (*owned)(std::string_view name);
        std::string whose;
    };
    std::vector<KeptOut> kept_out_;
    std::vector<Given> given_;
    std::vector<std::string> made_;
};

}  // namespace zumi

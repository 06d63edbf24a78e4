// SPDX-License-Identifier: MIT
#pragma once
// A file a run writes as it goes: a record, a WAV, a cast. Opened without truncation, so that
// a start refused before the first write leaves a file that was there as it was; the first
// write empties it. The first failure is kept as "cannot write FILE: reason", the name
// escaped, and nothing is written after it.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace zumi {

// A file the user names is taken as it is found, made when missing; one the game names for
// itself is made anew, never through a symlink, or not at all.
enum class Opening { as_found, anew };

class OutputFile {
public:
    // A file that cannot be opened is told by error(): "cannot create FILE: reason".
    explicit OutputFile(const std::string& path, Opening how = Opening::as_found);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool is_open() const { return file_ != nullptr; }
    // Each returns false once anything has failed.
    bool write(std::string_view bytes);
    // The bytes at `offset` from the start written over, then on at the end: a header's counts,
    // kept true to what the file holds even after a failure.
    bool write_at(std::int64_t offset, std::string_view bytes);
    bool flush();
    // Flushes and closes; nothing is written after.
    bool close();
    // The start is refused: closes, and removes the file if the run made it.
    void discard();
    // A fault the writer finds itself (a WAV full), kept unless one came first.
    void fail(std::string message);

    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // The file's descriptor while it is open (for an advisory lock on it), else -1.
    int descriptor() const { return file_ != nullptr ? ::fileno(file_) : -1; }
    // The bytes the file holds, when it is a regular file: after a failure, what reached it.
    std::optional<std::int64_t> size() const;

private:
    bool check(bool ok);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool made_ = false;     // missing before the run
    bool emptied_ = false;  // by the first write
    std::string error_;
};

}  // namespace zumi

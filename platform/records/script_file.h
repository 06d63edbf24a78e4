// SPDX-License-Identifier: MIT
#pragma once
// A script read from its file. A first reading checks every line and learns what a run must
// know ahead (how many presses of each kind, the last step checked); the presses and checks
// are then read again as the run comes to them, by cursors that each hold only the next one
// of their kind. So a run's memory does not grow with its length.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/records/script.h"

namespace zumi {

// The file stays open, so a script removed or replaced after the first reading still plays as
// it was read; one changed in place is found out by the hashes of its blocks, and the run
// stops with an error.
struct ScriptFile {
    ScriptFile(int opened, std::string name) : fd(opened), path(std::move(name)) {}
    ~ScriptFile();
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    int fd;
    std::string path;
    std::uint64_t size = 0;  // what the first reading found
    std::uint64_t end = 0;   // where its lines end: before a record's cut last line
    std::vector<std::uint64_t> block_hashes;
    // By kind of moment (When::Kind): the presses at ticks, at player steps, at questions.
    std::array<std::uint64_t, 3> presses{};
    std::uint64_t expects = 0;
    std::uint64_t last_expected_step = 0;
    StepsHashed hashed;
};

// Reads a script's file line by line, a block at a time.
class LineReader {
public:
    // The first reading: the whole file, from its start, learning the hashes of its blocks.
    explicit LineReader(ScriptFile& learning);
    // A later one, from the line starting at `offset`, which is line `lines_before` + 1, up to
    // the file's end; a block that is no longer what the first reading found is an error.
    LineReader(const ScriptFile& file, std::uint64_t offset, int lines_before);

    // The next line, without its line end; false at the end.
    bool next(std::string_view& line);
    int number() const { return number_; }         // of the line last given
    std::uint64_t start() const { return start_; }  // where it starts in the file
    std::uint64_t end() const { return next_; }     // where the next one starts
    bool unfinished() const { return unfinished_; }  // it had no line end

private:
    bool load(std::uint64_t at);

    const ScriptFile* file_;
    ScriptFile* learning_;
    std::vector<char> block_;
    std::uint64_t block_at_ = 0;       // where in the file block_ starts
    std::size_t filled_ = 0, at_ = 0;  // bytes in block_; the first not yet given
    std::string pending_;              // a line over a block's end
    int number_;
    std::uint64_t start_ = 0, next_;
    bool unfinished_ = false;
};

// The presses of one kind of moment, or the checks, of a script left in its file: in the order
// of the file, one at a time.
class ScriptCursor {
public:
    enum class Reads : std::uint8_t { tick_presses, step_presses, question_presses, expects };
    ScriptCursor(std::shared_ptr<const ScriptFile> file, Reads reads);

    bool done() const { return left_ == 0; }
    // The next line of the kind, and its number; only while not done.
    const ScriptLine& line() const { return line_; }
    int number() const { return number_; }
    void advance();

    // Where the cursor stands, to come back to.
    struct Place {
        std::uint64_t offset = 0;  // of the next line of the kind
        int lines_before = 0;
        std::uint64_t left = 0;
        bool operator==(const Place&) const = default;
    };
    Place place() const { return Place{offset_, number_ - 1, left_}; }
    void restore(const Place& place);

private:
    void find();

    std::shared_ptr<const ScriptFile> file_;
    Reads reads_;
    LineReader reader_;
    std::uint64_t left_;
    ScriptLine line_;
    int number_ = 0;
    std::uint64_t offset_ = 0;
};

}  // namespace zumi

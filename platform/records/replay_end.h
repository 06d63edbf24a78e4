// SPDX-License-Identifier: MIT
#pragma once
// A record as every run that replays it loads it, and how its replay ends: the same words and
// the same status in the terminal, the page, a cast and the history.
#include <cstdint>
#include <string>

#include "ground/program_end.h"
#include "platform/records/script.h"

namespace zumi {

// A record, as a replay takes it: a last line that a crash cut while it was written is left
// out (see cut_notice). Throws ScriptError, as a replay of a record that changes may do later.
Script load_record(const std::string& path, Reading reading = Reading::as_run_goes);
// What a replay of a record cut by a crash tells of it, or empty.
std::string cut_notice(const std::string& path, const Script& record);

struct ReplayEnd {
    int status = 0;
    // What is told of the end, without the program's name: the end of the record, or where it
    // parts from its game; empty when the game ended on its own (its screen says how).
    std::string message;
    // The record parted from its game: the message is a complaint, for standard error.
    bool parted = false;
};

// How a replay of the record at `path` ends: as its game did (farewell, *Break*, an error), at
// the end of what the record holds or at its limit (0), or where it parts from the game it
// recorded, at player step `desync_step` (3).
ReplayEnd replay_end(const std::string& path, EndReason why, std::uint64_t desync_step);

}  // namespace zumi

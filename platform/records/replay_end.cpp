// SPDX-License-Identifier: MIT
#include "platform/records/replay_end.h"

#include "ground/quoted.h"

namespace zumi {

// Gives every replay of a record the same way to load it and the same words and status for its
// end. What a run tells comes in two parts: cut_notice speaks of the file, replay_end of how the
// run stopped.
Script load_record(const std::string& path, Reading reading) {
    return load_script(path, UnfinishedLine::leave_out, reading);
}

std::string cut_notice(const std::string& path, const Script& record) {
    // Zero stands for a record with no cut line.
    if (record.cut_in_line == 0) return {};
    return "the record " + escaped(path) + " was cut in line " + std::to_string(record.cut_in_line) +
           "; it plays to the line before";
}

ReplayEnd replay_end(const std::string& path, EndReason why, std::uint64_t desync_step) {
    switch (why) {
        // Both ends are normal for a replay, so the status is a plain 0 instead of the one
        // exit_status gives.
        case EndReason::exhausted:
        case EndReason::limit: return ReplayEnd{0, "end of the record " + escaped(path), false};
        case EndReason::desync:
            return ReplayEnd{exit_status(why),
                             "the record " + escaped(path) + " parts from the game it recorded at player step " +
                                 std::to_string(desync_step),
                             true};
        default: return ReplayEnd{exit_status(why), {}, false};
    }
}

}  // namespace zumi

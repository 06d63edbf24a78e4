// SPDX-License-Identifier: MIT
#pragma once
// A record read as it is written: a game played in another terminal, watched. What it holds
// so far plays at once; past that, the watcher waits for its next lines, until the game's end
// is written or no game writes it any more (then it is a record like any other).
#include <cstdint>
#include <string>

#include "platform/records/press_schedule.h"
#include "platform/records/script.h"

namespace zumi {

class FollowedRecord {
public:
    // Reads what the record holds so far. Throws ScriptError.
    explicit FollowedRecord(const std::string& path);
    ~FollowedRecord();
    FollowedRecord(const FollowedRecord&) = delete;
    FollowedRecord& operator=(const FollowedRecord&) = delete;

    // The record as it was when opened, for a playback to start from.
    const Script& script() const { return script_; }
    // Reads the lines written since into the playback playing it (which alone keeps them);
    // the playback stops following once the record is finished. Returns whether any came.
    bool read_on(ScriptPlayback& playback);
    // The game's end is written, or no game writes the record any more.
    bool finished() const { return finished_; }
    // Whether the record holds all the game did up to tick `due`, with the player's step
    // `step` the last one played: a step whose hash is written is held whole.
    bool holds(Tick due, std::uint64_t step) const;
    // The last tick up to which the record is known to hold all.
    Tick known() const { return known_; }

private:
    // New whole lines into `into`; false when none came.
    bool read_lines(Script& into);

    std::string path_;
    int fd_;
    Script script_;
    std::string pending_;  // a line not ended yet
    int lines_ = 0;
    Tick known_ = 0;
    std::uint64_t last_hashed_ = 0;  // the step of the last hash read, 0 for none
    bool finished_ = false;
};

}  // namespace zumi

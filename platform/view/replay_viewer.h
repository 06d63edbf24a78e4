// SPDX-License-Identifier: MIT
#pragma once
// How the viewer of a replay holds it: its speed, a pause, a step on or back, and jumps of 10 s that
// the front-end plays out with no waiting and no sound (a jump back goes on from a snapshot
// of the game before the landing). Kept over the record's runs. Keys come one at a time: each jump goes on
// from where the one before it left the replay, and a pause stays a pause across jumps.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ground/tick.h"

namespace zumi {

// The speeds a replay is watched at, as multiples of the game's own.
inline constexpr double replay_speeds[] = {0.5, 1, 2, 4, 8};

class ReplayViewer {
public:
    // speed: one of replay_speeds (another stands for 1).
    explicit ReplayViewer(double speed);

    double rate() const { return replay_speeds[speed_]; }
    // One speed up or down, as far as there is one.
    void faster();
    void slower();

    bool held() const { return held_; }
    void hold(bool held) { held_ = held; }

    // 10 s on or back from where the replay stands at `now`, or from where the jump still
    // under way will leave it.
    void jump(Tick now, bool forward);
    // Played out with no waiting up to `to`, as a jump is (a watched record caught up on).
    void land_at(Tick to) { landing_ = to; }
    // The tick a jump will leave the replay at, while it is under way.
    std::optional<Tick> landing() const { return landing_; }
    // True once when the replay, at `now`, has reached the jump's landing.
    bool landed(Tick now);

    // A step asked for at the pause, from the face's step `from`: held again after it.
    void step(std::uint64_t from) { step_from_ = from; }
    // True once when the face's step `last` ends the step asked for.
    bool stepped(std::uint64_t last);
    // A step back asked for at the pause, with the face's step `last` shown: back to the end
    // of the one before it, played out with no waiting as a jump back is, and held there.
    // There is none before the first.
    void step_back(std::uint64_t last);
    // The face's step that a step back goes to, while it is under way.
    std::optional<std::uint64_t> back_to() const { return back_to_; }
    // True once when the face's step `last` is the one the step back goes to.
    bool stepped_back(std::uint64_t last);

    // No sound above the game's own speed, nor while a jump is played out.
    bool silent() const { return rate() > 1 || landing_.has_value() || back_to_.has_value(); }
    // The time and the speed: "0:15  x2", and "  paused" while held.
    std::string position(Tick now) const;
    // The line below the screen: the position and the viewer's keys.
    std::string line(Tick now) const;

private:
    std::size_t speed_ = 1;  // in replay_speeds
    bool held_ = false;
    std::optional<Tick> landing_;
    std::optional<std::uint64_t> step_from_;
    std::optional<std::uint64_t> back_to_;
};

}  // namespace zumi

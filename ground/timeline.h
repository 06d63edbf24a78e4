// SPDX-License-Identifier: MIT
#pragma once
// Virtual time, in ticks of the PC timer's 1193180 Hz input clock. This is the one place where
// time moves on: every delay, poll pass and animation write of the game ends in a step boundary
// here, and the sound queue's waits go through wait_until. Each of them first ends the run
// when the platform's presses call for it.
#include <cstdint>

#include "ground/platform.h"
#include "ground/tick.h"

namespace zumi {

class Timeline {
public:
    Timeline(Platform& platform, KeyInput& keyboard, Tick limit, std::int64_t start_hundredths);

    Tick now() const { return now_; }
    // Time set back (or on) to a snapshot's, in a run that goes on from it.
    void restore(Tick now) { now_ = now; }
    // The time of day in hundredths of a second, wrapping at midnight.
    std::int64_t hundredths_of_day() const;

    // One step boundary: time moves on, due presses are taken, one pending event is delivered.
    void boundary(Tick step);
    // A counting delay of `steps` boundaries; stretches in which nothing can happen are jumped.
    void count(std::uint64_t steps, Tick step);
    // Boundaries of `step` until one takes a press (a question waiting for its answer).
    void idle(Tick step);
    // A wait of the sound queue: presses are taken at their own ticks, no event is delivered.
    // Returns at t, or earlier once a press has been taken.
    void wait_until(Tick t);

private:
    // Throws the end that the platform's presses call for, if any.
    void end_if_called_for() const;
    // Asks the platform for the first tick in (now, until] at which a press may be due, and
    // waits for it there; returns the tick at which time is to stand.
    Tick wait_for(Tick until);
    // Moves to now + steps * step (a boundary) and takes the presses due there.
    int jump(std::uint64_t steps, Tick step);
    // How many boundaries of `step` may be jumped at once: up to the first at which a press
    // can be taken, 1 while an event waits for delivery.
    std::uint64_t quiet_steps(std::uint64_t steps, Tick step);

    Platform& platform_;
    KeyInput& keyboard_;
    Tick limit_;
    std::int64_t start_hundredths_;
    Tick now_ = 0;
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// What a platform gives the game: presses at their ticks, and the wall clock's pace.
#include <optional>

#include "ground/key.h"
#include "ground/program_end.h"
#include "ground/tick.h"

namespace zumi {

// The game's keyboard as the timeline feeds it: presses go in, and the events they raise
// are delivered one at a time, at step boundaries.
class KeyInput {
public:
    virtual void press(const Key& key) = 0;
    virtual bool event_waiting() const = 0;
    virtual void deliver_pending_event() = 0;

protected:
    ~KeyInput() = default;
};

class Platform {
public:
    virtual ~Platform() = default;
    // The earliest tick in (now, until] at which a press may be due, or `until` when none is.
    virtual Tick next_due(Tick now, Tick until) const = 0;
    // Time is about to stand at `due`. A real-time platform draws and sleeps here until the
    // wall clock reaches it or a key comes, and returns the tick at which time is to stand:
    // `due`, or earlier for a key. One with no wall clock returns `due` at once.
    virtual Tick wait(Tick /*now*/, Tick due) { return due; }
    // Time stands at t: hand every press due by then to the keyboard, oldest first.
    // Returns how many were handed over.
    virtual int take_presses(Tick t, KeyInput& keyboard) = 0;
    // No press will ever come again.
    virtual bool presses_exhausted() const = 0;
    // The end that the presses call for before time moves on, if any: a record played to its
    // end (exhausted), or a script whose game went another way (desync).
    virtual std::optional<EndReason> run_end() const = 0;
};

}  // namespace zumi

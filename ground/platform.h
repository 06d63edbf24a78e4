#pragma once
// What a platform gives the game: presses at their ticks, and the wall clock's pace.
#include "ground/key.h"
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
    // A real-time platform sleeps here until the wall clock reaches that tick or a key comes.
    virtual Tick next_due(Tick now, Tick until) = 0;
    // Time stands at t: hand every press due by then to the keyboard, oldest first.
    // Returns how many were handed over.
    virtual int take_presses(Tick t, KeyInput& keyboard) = 0;
    // No press will ever come again.
    virtual bool presses_exhausted() const = 0;
};

}  // namespace zumi

/*
 * Decides when each scripted press reaches the keyboard. Tick presses are due from construction,
 * while the others wait until moment() stamps them with the tick of their moment. take() then
 * hands over what is due, each press once.
 */
#include "flow/press_schedule.h"

#include <algorithm>

#include "input/keyboard.h"

namespace zumi {

PressSchedule::PressSchedule(const std::vector<ScriptPress>& presses) {
    for (const ScriptPress& p : presses) {
        const bool at_tick = p.when.kind == When::Kind::tick;
        presses_.push_back(Pending{p, at_tick, at_tick ? p.when.value : 0});
    }
    untaken_ = presses_.size();
}

void PressSchedule::moment(When::Kind kind, std::uint64_t n, Tick t) {
    for (Pending& p : presses_) {
        if (!p.due && p.press.when.kind == kind && p.press.when.value == n) {
            p.due = true;
            p.due_tick = t;
        }
    }
}

Tick PressSchedule::next_due(Tick now, Tick until) const {
    Tick next = until;
    // An overdue press counts as due at now + 1, keeping the answer ahead of now: with now 10, due
    // tick 7 gives 11.
    for (const Pending& p : presses_)
        if (p.due && !p.taken) next = std::min(next, std::max(p.due_tick, now + 1));
    return next;
}

int PressSchedule::take(Tick t, Keyboard& keyboard) {
    int taken = 0;
    for (Pending& p : presses_) {
        if (p.due && !p.taken && p.due_tick <= t) {
            p.taken = true;
            --untaken_;
            ++taken;
            keyboard.press(p.press.key);
        }
    }
    return taken;
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "ground/timeline.h"

#include <algorithm>
#include <optional>

#include "ground/program_end.h"

namespace zumi {

// Virtual time stands in now_ and moves either by whole steps or straight to a due tick. boundary,
// count and idle all go through jump, which keeps the limit and takes presses, and then deliver
// one event; wait_until sets now_ itself. Each of them checks for the run's end once, before time
// moves.
Timeline::Timeline(Platform& platform, KeyInput& keyboard, Tick limit,
                   std::int64_t start_hundredths)
    : platform_(platform), keyboard_(keyboard), limit_(limit), start_hundredths_(start_hundredths) {}

std::int64_t Timeline::hundredths_of_day() const {
    // Part hundredths are dropped: 11932 ticks give 1193200 / 1193180 = 1, which takes a start of
    // 8639999 round to 0.
    const auto elapsed = static_cast<std::int64_t>(now_ * 100 / ticks_per_second);
    return (start_hundredths_ + elapsed) % hundredths_per_day;
}

void Timeline::end_if_called_for() const {
    if (const std::optional<EndReason> why = platform_.run_end()) throw ProgramEnd{*why};
}

Tick Timeline::wait_for(Tick until) { return platform_.wait(now_, platform_.next_due(now_, until)); }

int Timeline::jump(std::uint64_t steps, Tick step) {
    const Tick distance = steps * step;
    // Compared as what is left, since now_ + distance could wrap near no_limit.
    if (distance > limit_ - now_) {
        // The advance that would pass the limit is not made.
        now_ += (limit_ - now_) / step * step;
        throw ProgramEnd{EndReason::limit};
    }
    now_ += distance;
    return platform_.take_presses(now_, keyboard_);
}

void Timeline::boundary(Tick step) {
    end_if_called_for();
    // A step that does not fit is not waited for; jump then throws at once.
    if (limit_ - now_ >= step) wait_for(now_ + step);
    jump(1, step);
    keyboard_.deliver_pending_event();
}

std::uint64_t Timeline::quiet_steps(std::uint64_t steps, Tick step) {
    if (keyboard_.event_waiting()) return 1;
    const std::uint64_t room = (limit_ - now_) / step;  // boundaries left before the limit
    // One step is too many here, so the caller's jump ends the run.
    if (room == 0) return 1;
    // Capping by room also keeps the product from overflowing when idle asks for the largest
    // count.
    const Tick due = wait_for(now_ + std::min(steps, room) * step);
    // Rounded up to a boundary: with now_ 0, step 100 and due 250, 3 steps.
    return std::max<std::uint64_t>(1, (due - now_ + step - 1) / step);
}

void Timeline::count(std::uint64_t steps, Tick step) {
    end_if_called_for();
    while (steps > 0) {
        const std::uint64_t k = std::min(steps, quiet_steps(steps, step));
        jump(k, step);
        keyboard_.deliver_pending_event();
        steps -= k;
    }
}

void Timeline::idle(Tick step) {
    end_if_called_for();
    for (;;) {
        const int taken = jump(quiet_steps(std::numeric_limits<std::uint64_t>::max(), step), step);
        keyboard_.deliver_pending_event();
        if (taken > 0) return;
    }
}

void Timeline::wait_until(Tick t) {
    end_if_called_for();
    while (now_ < t) {
        const Tick due = wait_for(t);
        // Unlike in jump, now_ stays at the last tick reached.
        if (due > limit_) throw ProgramEnd{EndReason::limit};
        now_ = due;
        if (platform_.take_presses(now_, keyboard_) > 0) return;
    }
}

}  // namespace zumi

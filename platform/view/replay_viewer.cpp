// SPDX-License-Identifier: MIT
#include "platform/view/replay_viewer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace zumi {

namespace {

constexpr Tick jump_length = 10 * ticks_per_second;

}  // namespace

ReplayViewer::ReplayViewer(double speed) {
    // Exact comparison: 2 is found at index 2, while 3 is not in the table and leaves speed_ at
    // its default, index 1.
    const auto at = std::find(std::begin(replay_speeds), std::end(replay_speeds), speed);
    if (at != std::end(replay_speeds)) speed_ = static_cast<std::size_t>(at - std::begin(replay_speeds));
}

void ReplayViewer::faster() { speed_ = std::min(speed_ + 1, std::size(replay_speeds) - 1); }

void ReplayViewer::slower() { speed_ = speed_ > 0 ? speed_ - 1 : 0; }

void ReplayViewer::jump(Tick now, bool forward) {
    const Tick from = landing_.value_or(now);
    // Raising `from` to at least one jump length before subtracting makes a jump back from second
    // 4 land at 0, not below it.
    landing_ = forward ? from + jump_length : std::max(from, jump_length) - jump_length;
}

bool ReplayViewer::landed(Tick now) {
    if (!landing_ || now < *landing_) return false;
    landing_.reset();
    return true;
}

bool ReplayViewer::stepped(std::uint64_t last) {
    // Strictly past the step it was asked from, whereas a step back ends on reaching its target.
    if (!step_from_ || last <= *step_from_) return false;
    step_from_.reset();
    return true;
}

void ReplayViewer::step_back(std::uint64_t last) {
    // From step 5 the target is 4; from step 1 nothing is set, and back_to() stays empty for the
    // caller to test.
    if (last > 1) back_to_ = last - 1;
}

bool ReplayViewer::stepped_back(std::uint64_t last) {
    if (!back_to_ || last < *back_to_) return false;
    back_to_.reset();
    return true;
}

std::string ReplayViewer::position(Tick now) const {
    // While a jump is under way the time shown is already its landing: 75 s reads "1:15".
    const Tick s = landing_.value_or(now) / ticks_per_second;
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu  x%g%s", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60), rate(), held_ ? "  paused" : "");
    return text;
}

std::string ReplayViewer::line(Tick now) const {
    return position(now) + "   - + speed   left right 10 s   p pause" + (held_ ? "   , . step" : "") + "   q end";
}

}  // namespace zumi

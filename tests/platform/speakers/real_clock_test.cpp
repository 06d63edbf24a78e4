// SPDX-License-Identifier: MIT
// The real clock's mapping of ticks to the wall clock when a replay changes its speed or jumps.
#include "platform/live/real_clock.h"

#include <gtest/gtest.h>

namespace zumi {
namespace {

using namespace std::chrono;

TEST(RealClock, ARateChangesTheWallTimeBetweenTicksAndKeepsTheTickThatStands) {
    RealClock clock;
    const Tick second = ticks_per_second;
    for (const double rate : {0.5, 2.0, 8.0}) {
        clock.set_rate(rate);
        const auto apart = clock.wall_time(3 * second) - clock.wall_time(second);
        EXPECT_NEAR(duration<double>(apart).count(), 2 / rate, 1e-6) << rate;
    }
    // Paused, the tick stands through a change of rate, and again after the resume.
    clock.pause();
    const Tick held = clock.tick_now();
    clock.set_rate(1);
    EXPECT_EQ(clock.tick_now(), held);
    clock.resume();
    EXPECT_LT(clock.tick_now() - held, second / 10);
}

TEST(RealClock, AJumpPutsTheTickThatStandsThere) {
    RealClock clock;
    const Tick there = 600 * ticks_per_second;
    clock.jump_to(there);
    EXPECT_LT(clock.tick_now() - there, ticks_per_second / 10);
    clock.pause();
    clock.jump_to(5);
    EXPECT_EQ(clock.tick_now(), 5u);
    clock.resume();
    EXPECT_LT(clock.tick_now() - 5, ticks_per_second / 10);
}

}  // namespace
}  // namespace zumi

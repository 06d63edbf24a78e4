// SPDX-License-Identifier: MIT
#include "platform/view/replay_viewer.h"

#include <gtest/gtest.h>

namespace zumi {
namespace {

// Drives a ReplayViewer by hand, with the tests passing in the replay's time or step number. A
// jump or a step sets a goal, and landed, stepped or stepped_back reports reaching it once and
// then forgets it, so the order of these calls matters.
constexpr Tick s = ticks_per_second;

TEST(ReplayViewer, EachJumpGoesOnFromWhereTheOneBeforeLeftTheReplay) {
    struct Case {
        const char* what;
        const char* keys;  // r: right, l: left
        Tick now;
        Tick landing;
    };
    const Case cases[] = {
        {"one right", "r", 5 * s, 15 * s},
        {"thirty rights in one burst", "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr", 5 * s, 305 * s},
        {"one left", "l", 25 * s, 15 * s},
        {"lefts down to the start and no further", "lll", 25 * s, 0},
        {"a left after two rights", "rrl", 5 * s, 15 * s},
        {"a right after a left lands where it began", "lr", 25 * s, 25 * s},
    };
    for (const Case& c : cases) {
        ReplayViewer viewer(1);
        // Every press of a burst passes the same time, as the replay has not moved yet, so later
        // jumps must count from the pending landing: 5 s and thirty rights give 5 + 30 * 10 = 305
        // s.
        for (const char* k = c.keys; *k != '\0'; ++k) viewer.jump(c.now, *k == 'r');
        EXPECT_EQ(viewer.landing(), c.landing) << c.what;
    }
}

TEST(ReplayViewer, AJumpLandsOnceAndAPauseStaysAcrossIt) {
    ReplayViewer viewer(1);
    viewer.hold(true);
    viewer.jump(5 * s, true);
    viewer.jump(5 * s, true);
    EXPECT_TRUE(viewer.silent());
    EXPECT_TRUE(viewer.held());
    EXPECT_FALSE(viewer.landed(24 * s));
    EXPECT_EQ(viewer.position(24 * s), "0:25  x1  paused");  // where it will land
    // Two jumps from 5 s land at 25 s. This call uses the landing up, so the next one is false
    // even at a later time.
    EXPECT_TRUE(viewer.landed(25 * s));
    EXPECT_FALSE(viewer.landed(26 * s));
    EXPECT_FALSE(viewer.landing());
    EXPECT_FALSE(viewer.silent());
    EXPECT_TRUE(viewer.held());
}

TEST(ReplayViewer, ASpeedWithinTheListAndAStepOfTheFace) {
    ReplayViewer viewer(4);
    EXPECT_EQ(viewer.rate(), 4);
    EXPECT_TRUE(viewer.silent());
    viewer.faster();
    viewer.faster();
    EXPECT_EQ(viewer.rate(), 8);
    for (int i = 0; i < 6; ++i) viewer.slower();
    EXPECT_EQ(viewer.rate(), 0.5);
    EXPECT_FALSE(viewer.silent());
    EXPECT_EQ(ReplayViewer(3).rate(), 1);  // not a speed of the list

    // Asked for at step 7, the step is over at 8, and 9 no longer counts.
    viewer.step(7);
    EXPECT_FALSE(viewer.stepped(7));
    EXPECT_TRUE(viewer.stepped(8));
    EXPECT_FALSE(viewer.stepped(9));
    EXPECT_EQ(viewer.line(75 * s), "1:15  x0.5   - + speed   left right 10 s   p pause   q end");
    viewer.hold(true);
    EXPECT_EQ(viewer.line(75 * s), "1:15  x0.5  paused   - + speed   left right 10 s   p pause   , . step   q end");
}

TEST(ReplayViewer, AStepBackGoesToTheEndOfTheStepBeforeSilently) {
    ReplayViewer viewer(1);
    viewer.step_back(1);
    EXPECT_FALSE(viewer.back_to());  // none before the first
    viewer.step_back(40);
    EXPECT_EQ(viewer.back_to(), 39u);
    EXPECT_TRUE(viewer.silent());
    // Still short of the goal at 39, so the step back stays pending.
    EXPECT_FALSE(viewer.stepped_back(38));
    EXPECT_TRUE(viewer.stepped_back(39));
    EXPECT_FALSE(viewer.stepped_back(39));
    EXPECT_FALSE(viewer.silent());
}

}  // namespace
}  // namespace zumi

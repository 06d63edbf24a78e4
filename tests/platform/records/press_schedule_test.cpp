// SPDX-License-Identifier: MIT
#include "platform/records/press_schedule.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ground/platform.h"

namespace zumi {
namespace {

// The characters of the keys pressed, in the order they came.
class TypedKeys final : public KeyInput {
public:
    void press(const Key& key) override { typed += static_cast<char>(key.character); }
    bool event_waiting() const override { return false; }
    void deliver_pending_event() override {}
    std::string typed;
};

PressSchedule schedule_of(const std::string& text) {
    std::istringstream in(text);
    return PressSchedule(parse_script(in, "test.script").presses, nullptr);
}

TEST(PressSchedule, HandsOverEachPressOnceItsMomentHasComeInScriptOrder) {
    PressSchedule s = schedule_of(
        "at 200t press a\n"
        "at q1 press b\n"
        "at 100t press c\n"
        "at p2 press d\n"
        "at 100t press e\n"
        "at p2 press f\n"
        "at p1 press g\n");
    TypedKeys keys;
    EXPECT_EQ(s.next_due(0, 1000), 100u);
    EXPECT_EQ(s.take(50, keys), 0);

    s.moment(When::Kind::question, 1);
    EXPECT_EQ(s.next_due(60, 1000), 61u);  // a press whose moment came is due at once
    EXPECT_EQ(s.take(150, keys), 3);
    EXPECT_EQ(keys.typed, "bce");
    EXPECT_EQ(s.next_due(150, 180), 180u);

    // Step 1 passed without being told, so g's moment cannot come any more.
    s.moment(When::Kind::player_step, 2);
    s.moment(When::Kind::player_step, 2);  // told twice, the presses still go once
    EXPECT_EQ(s.take(150, keys), 2);
    EXPECT_EQ(keys.typed, "bcedf");

    EXPECT_EQ(s.take(300, keys), 1);
    s.moment(When::Kind::player_step, 3);
    EXPECT_EQ(s.take(400, keys), 0);
    EXPECT_EQ(keys.typed, "bcedfa");
    EXPECT_FALSE(s.exhausted());  // g is still to come
}

TEST(PressSchedule, IsExhaustedOnceEveryPressIsTaken) {
    PressSchedule s = schedule_of("at q2 press x\nat 5t press y\n");
    TypedKeys keys;
    s.moment(When::Kind::question, 1);
    s.take(10, keys);
    EXPECT_FALSE(s.exhausted());
    s.moment(When::Kind::question, 2);
    s.take(10, keys);
    EXPECT_EQ(keys.typed, "yx");
    EXPECT_TRUE(s.exhausted());
    EXPECT_TRUE(schedule_of("").exhausted());
}

}  // namespace
}  // namespace zumi

// SPDX-License-Identifier: MIT
// The timeline against a platform that follows a wall clock: where time stands after a wait a
// key cut short, and the ends the presses call for.
#include "ground/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "ground/program_end.h"

namespace zumi {
namespace {

constexpr Tick step = 1000;

class Presses final : public KeyInput {
public:
    void press(const Key&) override { ++pressed; }
    bool event_waiting() const override { return false; }
    void deliver_pending_event() override {}

    int pressed = 0;
};

// One key, typed while the timeline waits: the wait returns at its tick, and until then no
// question about the presses knows of it. Every wait is kept.
class TypedKey final : public Platform {
public:
    explicit TypedKey(Tick typed_at) : typed_at_(typed_at) {}

    Tick next_due(Tick, Tick until) const override { return until; }
    Tick wait(Tick, Tick due) override {
        waits.push_back(due);
        return taken_ ? due : std::min(due, typed_at_);
    }
    int take_presses(Tick t, KeyInput& keys) override {
        if (taken_ || t < typed_at_) return 0;
        taken_ = true;
        keys.press(Key{});
        return 1;
    }
    bool presses_exhausted() const override { return false; }
    std::optional<EndReason> run_end() const override { return end; }

    std::vector<Tick> waits;
    std::optional<EndReason> end;

private:
    Tick typed_at_;
    bool taken_ = false;
};

TEST(Timeline, AWaitCutShortByAKeyStandsAtTheKeysTick) {
    Presses keys;
    TypedKey platform(2500);
    Timeline timeline(platform, keys, no_limit, 0);
    timeline.wait_until(10'000);
    EXPECT_EQ(timeline.now(), 2500u);
    EXPECT_EQ(keys.pressed, 1);
}

TEST(Timeline, AnIdleWaitEndsAtTheFirstBoundaryAfterTheKey) {
    Presses keys;
    TypedKey platform(2500);
    Timeline timeline(platform, keys, no_limit, 0);
    timeline.idle(step);
    EXPECT_EQ(timeline.now(), 3000u);
    EXPECT_EQ(keys.pressed, 1);
}

TEST(Timeline, AnEndThePressesCallForComesBeforeTimeMovesOrAnyWait) {
    struct Entry {
        const char* name;
        void (*call)(Timeline&);
    };
    const Entry entries[] = {
        {"boundary", [](Timeline& t) { t.boundary(step); }},
        {"count", [](Timeline& t) { t.count(0, step); }},
        {"idle", [](Timeline& t) { t.idle(step); }},
        {"wait_until", [](Timeline& t) { t.wait_until(10'000); }},
    };
    for (const EndReason why : {EndReason::desync, EndReason::exhausted}) {
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.name);
            Presses keys;
            TypedKey platform(500);
            Timeline timeline(platform, keys, no_limit, 0);
            timeline.count(3, step);
            platform.waits.clear();
            platform.end = why;
            try {
                e.call(timeline);
                ADD_FAILURE() << "no end";
            } catch (const ProgramEnd& end) {
                EXPECT_EQ(end.why, why);
            }
            EXPECT_EQ(timeline.now(), 3 * step);
            EXPECT_TRUE(platform.waits.empty());
        }
    }
}

}  // namespace
}  // namespace zumi

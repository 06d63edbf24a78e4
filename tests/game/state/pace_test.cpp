// SPDX-License-Identifier: MIT
#include "game/state/pace.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

// Checks the time of day as text and as a number, the counting delay that runs key handlers, and
// the ghost steps in a cycle of the round loop. The clock tests start scripts at chosen times, the
// delay tests script key presses and note when handlers run, and the last one plays an idle board
// up to a tick limit and counts steps in its trace. The clock's number ties these together: it is
// taken from the rounded time, and the round loop measures its distance from round_clock_base to
// set the ghost steps.
TEST(TimeOfDay, RoundsHundredthsToTheNearestSecondWithoutWrappingTheHour) {
    struct Case {
        std::int64_t hundredths;
        std::string_view text;
    };
    const Case cases[] = {
        {clock_time(9, 5, 7, 49), "09:05:07"},     {clock_time(9, 5, 7, 50), "09:05:08"},
        {clock_time(9, 59, 59, 50), "10:00:00"},   {clock_time(23, 59, 59, 49), "23:59:59"},
        {clock_time(23, 59, 59, 50), "24:00:00"},  {clock_time(0, 0, 0, 0), "00:00:00"},
        {clock_time(10, 59, 59, 99), "11:00:00"},  {clock_time(12, 0, 0, 0), "12:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(time_of_day(c.hundredths), c.text) << c.hundredths;
    }
}

// The clock runs at 1193180 ticks a second, the input rate of the PC's timer chip. The cast drops
// any fraction of a tick.
constexpr Tick seconds(double s) { return static_cast<Tick>(s * 1193180); }

TEST(ClockUnits, WeighAnHourAs360) {
    struct Case {
        std::int64_t start;
        std::int16_t units;
    };
    // The value is 360 * hours + 60 * minutes + seconds: 10:30:00 gives 3600 + 1800 = 5400. As an
    // hour weighs less than its 60 minutes, the value falls from 7199 at 10:59:59 to 3960 a second
    // later.
    const Case cases[] = {
        {clock_time(0, 0, 0), 0},          {clock_time(0, 0, 59), 59},
        {clock_time(10, 30, 0), 5400},     {clock_time(10, 59, 59), 7199},
        {clock_time(11, 0, 0), 3960},      {clock_time(11, 0, 10), 3970},
        {clock_time(10, 59, 59, 50), 3960},  // the text already reads 11:00:00
        {clock_time(23, 59, 59), 11879},   {clock_time(23, 59, 59, 50), 8640},  // 24:00:00
    };
    for (const Case& c : cases) {
        Rig rig(script_starting_at(c.start));
        EXPECT_EQ(clock_units(rig.game), c.units) << time_of_day(c.start);
    }
}

TEST(ClockUnits, FallBackAtAnHourChangeAndAtMidnight) {
    struct Case {
        std::int64_t start;
        std::vector<std::pair<Tick, std::int16_t>> readings;
    };
    // Rounding moves each drop half a second early: 10:59:58 plus 1.5 seconds already reads
    // 11:00:00, so 3960. Before midnight the same step reads 24:00:00, so 8640, and one second
    // later the clock reads 00:00:01, so 1.
    const Case cases[] = {
        {clock_time(10, 59, 58), {{0, 7198}, {seconds(1), 7199}, {seconds(1.5), 3960}, {seconds(12), 3970}}},
        {clock_time(23, 59, 58), {{0, 11878}, {seconds(1.49), 11879}, {seconds(1.5), 8640}, {seconds(2.5), 1}}},
    };
    for (const Case& c : cases) {
        Rig rig(script_starting_at(c.start));
        // One rig is carried from reading to reading, so the times of a case must be in rising
        // order.
        for (const auto& [t, units] : c.readings) {
            rig.game.timeline.wait_until(t);
            EXPECT_EQ(clock_units(rig.game), units) << time_of_day(c.start) << " + " << t << " ticks";
        }
    }
}

TEST(PaceDelay, DeliversAKeyEventAtTheFirstCountingStepAfterThePress) {
    struct Case {
        std::string press;   // its moment
        Tick delivered;      // the counting step that runs the handler
    };
    // Steps fall on multiples of 96 ticks. 5000 lies between 52 * 96 = 4992 and 53 * 96 = 5088, so
    // the handler runs at 5088, while a press exactly on a step is delivered in that step. 167999
    // is caught by the last step, 1750 * 96 = 168000.
    for (const Case& c : {Case{"5000t", 5088}, Case{"4992t", 4992}, Case{"1t", 96}, Case{"167999t", 168000}}) {
        SCOPED_TRACE(c.press);
        Rig rig(script_from("at " + c.press + " press up\n"));
        std::vector<Tick> ran;
        rig.game.keyboard.enable_key_event(trap::up);
        rig.game.keyboard.set_key_handler(trap::up, [&] { ran.push_back(rig.game.timeline.now()); });
        rig.game.speed_count = 1750;
        pace_delay(rig.game);
        EXPECT_EQ(ran, std::vector<Tick>{c.delivered});
        // Running a handler adds no time: the delay still lasts speed_count steps of 96 ticks.
        EXPECT_EQ(rig.game.timeline.now(), 1750u * 96);
    }
}

TEST(PaceDelay, EachCountingStepDeliversOneEvent) {
    Rig rig(script_from("at 1000t press up\nat 1000t press left\nat 1000t press down\n"));
    std::vector<std::pair<int, Tick>> ran;
    for (int n = trap::up; n <= trap::down; ++n) {
        rig.game.keyboard.enable_key_event(n);
        // The handler outlives this pass of the loop, so it copies n and refers only to ran and
        // rig, which live on.
        rig.game.keyboard.set_key_handler(n, [&, n] { ran.push_back({n, rig.game.timeline.now()}); });
    }
    rig.game.speed_count = 1200;
    pace_delay(rig.game);
    // The first step after 1000 is 11 * 96 = 1056. Presses made at the same moment are spread over
    // successive steps, 96 ticks apart.
    EXPECT_EQ(ran, (std::vector<std::pair<int, Tick>>{{trap::up, 1056}, {trap::left, 1152}, {trap::down, 1248}}));
    EXPECT_EQ(rig.game.timeline.now(), 1200u * 96);
}

// The board of a round loop that can only idle: the player in a hole at its start cell, the
// ghosts parked; the loop runs one ghost step each 96 ticks until the limit ends it.
std::vector<int> ghost_steps_per_cycle(std::int64_t start, std::int16_t base, Tick limit) {
    Script script = script_starting_at(start);
    script.limit = limit;
    Rig rig(script);
    fill_with_walls(rig.screen());
    put(rig.screen(), 19, 19, 32, wall_colour);
    start_play(rig);
    place_player(rig.actors(), 19, 19);
    // Set after the round has been prepared, so that the loop starts from the base the caller
    // chose.
    rig.actors().round_clock_base = base;
    // A single counting step per delay makes a ghost step last 96 ticks, the unit in which callers
    // work out the limit.
    rig.game.speed_count = 1;
    try {
        round_loop(rig.game);
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.why, EndReason::limit);
    }
    // The highest k of each cycle's G lines.
    std::vector<int> counts;
    for (const std::string& line : trace_lines(rig.trace.str())) {
        const auto w = words(line);
        // A P line opens a cycle, so the size of counts is also the number of the current cycle,
        // counted from 1.
        if (w[0] == "P") counts.push_back(0);
        if (w[0] == "G") {
            EXPECT_EQ(number(w[2]), counts.size());
            // Step numbers must rise by one from 1 within a cycle, so a missing or repeated G line
            // fails here.
            EXPECT_EQ(static_cast<int>(number(w[3])), counts.back() + 1);
            counts.back() = static_cast<int>(number(w[3]));
        }
    }
    if (!counts.empty() && counts.back() == 0) counts.pop_back();  // the limit came first
    return counts;
}

TEST(RoundLoop, GhostStepsGrowByOneEvery180UnitsSinceTheReset) {
    struct Case {
        std::string_view name;
        std::int64_t start;
        std::int16_t base;
        int ghost_steps;
    };
    // Up to 180 units give one step, and each further 180 begun adds another: 3421 units give 1 +
    // 3420 / 180 = 20, and 11879 give 1 + 11878 / 180 = 66, rounded down. When the clock has
    // fallen below the base, as with 3970 against 5400, the distance is negative and the count
    // stays at 1.
    const Case cases[] = {
        {"the same second as the reset", clock_time(10, 30, 0), 5400, 1},
        {"1 unit", clock_time(10, 30, 0), 5399, 1},
        {"180 units", clock_time(10, 30, 0), 5220, 1},
        {"181 units", clock_time(10, 30, 0), 5219, 2},
        {"360 units", clock_time(10, 30, 0), 5040, 2},
        {"361 units", clock_time(10, 30, 0), 5039, 3},
        {"3421 units", clock_time(10, 59, 59), 3778, 20},
        {"11879 units, the most", clock_time(23, 59, 59), 0, 66},
        {"an hour change since the reset", clock_time(11, 0, 10), 5400, 1},
        {"midnight since the reset", clock_time(0, 0, 10), 11870, 1},
        {"the clock reads 24:00:00", clock_time(23, 59, 59, 50), 8640 - 361, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Room for three cycles of the expected length and one step more. The limit can cut the
        // last cycle short, so only the first two are compared. Even 66 steps a cycle take just
        // 199 * 96 = 19104 ticks, about 0.016 seconds.
        const std::vector<int> counts = ghost_steps_per_cycle(c.start, c.base, Tick{96} * (3 * c.ghost_steps + 1));
        ASSERT_GE(counts.size(), 2u);
        EXPECT_EQ(counts[0], c.ghost_steps);
        EXPECT_EQ(counts[1], c.ghost_steps);  // the time within the same second changes nothing
    }
}

}  // namespace
}  // namespace zumi

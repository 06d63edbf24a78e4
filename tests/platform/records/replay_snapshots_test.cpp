// SPDX-License-Identifier: MIT
// A replay's jumps from its snapshots land where playing the record straight there lands:
// the same game, record and screen, and from there the same rest of the program.
#include "platform/records/replay_snapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/events/listeners.h"
#include "platform/records/recorder.h"
#include "platform/records/replay_end.h"
#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

constexpr Tick seconds(double s) { return static_cast<Tick>(s * ticks_per_second); }

// Two games, each lost. Game 1 ends at 31.5 s, "Play again???" waits to 37.7 s, the second
// title and its speed question to 44.4 s, game 2 ends at 59.3 s.
constexpr std::string_view two_games =
    "start 23:59:40.00\n"
    "at 7000000t press 2\n"
    "at p2 press left\nat p20 press up\nat p26 press right\nat p40 press down\nat p60 press left\n"
    "at p90 press up\n"
    "at 45000000t press y\nat 53000000t press 3\n"
    "at p200 press right\nat p220 press down\nat p250 press left\nat p300 press up\n"
    "at q4 press n\n";

// The record of a headless run of the script, as a replay loads it.
Script record_of(std::string_view script_text) {
    const Script script = script_from(std::string(script_text));
    // Each test has a file of its own: ctest runs them side by side.
    const std::string path = testing::TempDir() + "zumidox-snapshots-" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + ".rec";
    {
        std::ostringstream trace;
        HeadlessMachine machine(script, trace);
        Recorder recorder(path);
        Listeners listeners{&recorder, &machine};
        SilentSpeaker speaker;
        Game game(machine, listeners, speaker, script.display, script.limit, script.start_hundredths);
        machine.attach(game.screen);
        recorder.attach(game, script.display, script.start_hundredths);
        run_program(game);
    }
    Script record = load_record(path);
    std::remove(path.c_str());
    return record;
}

// A jump's landing: the first wait at or past it, where a viewer sees the screen again.
struct Landed {};

// The record's presses with no clock; each wait goes no further than the landing, as the
// terminal's and the page's do while a jump plays out.
class LandingPlatform final : public Platform {
public:
    LandingPlatform(ScriptPlayback& record, std::optional<Tick> landing) : record_(record), landing_(landing) {}
    Tick next_due(Tick now, Tick until) const override { return record_.next_due(now, until); }
    Tick wait(Tick now, Tick due) override {
        if (!landing_) return due;
        if (now >= *landing_) throw Landed{};
        return std::min(due, *landing_);
    }
    int take_presses(Tick t, KeyInput& keyboard) override { return record_.take(t, keyboard); }
    bool presses_exhausted() const override { return record_.exhausted(); }
    std::optional<EndReason> run_end() const override { return record_.run_end(); }

private:
    ScriptPlayback& record_;
    std::optional<Tick> landing_;
};

class StepCount final : public Events {
public:
    void player_step_ended(Tick, int, const StepReport&) override { ++steps; }
    int steps = 0;
};

// Where a run stood when it landed, or at its end.
struct Stand {
    GameSnapshot game;
    ScriptPlayback::Progress record;
    std::uint64_t hash = 0;
    std::optional<EndReason> end;  // when it played to the end
    int steps_played = 0;
};

// One run of the replay: a new game, played from the start or from a snapshot (`from`, as
// ReplaySnapshots::play takes it) up to the landing, or to its end without one.
Stand run(const Script& record_script, ScriptPlayback& record, ReplaySnapshots* snapshots, std::optional<Tick> from,
          std::optional<Tick> landing) {
    LandingPlatform platform(record, landing);
    StepCount count;
    Listeners listeners{&count, snapshots != nullptr ? &snapshots->listener() : &record};
    SilentSpeaker speaker;
    Game game(platform, listeners, speaker, record_script.display, record_script.limit, record_script.start_hundredths);
    Stand stand;
    try {
        stand.end = snapshots != nullptr ? snapshots->play(game, from) : run_program(game);
    } catch (const Landed&) {
    }
    stand.game = snapshot(game);
    stand.record = record.progress();
    stand.hash = game.screen.hash();
    stand.steps_played = count.steps;
    return stand;
}

// The record played straight from its start to the landing (or its end).
Stand straight(const Script& record_script, std::optional<Tick> landing) {
    ScriptPlayback record(record_script, true);
    return run(record_script, record, nullptr, std::nullopt, landing);
}

void expect_same(const Stand& got, const Stand& want) {
    EXPECT_EQ(got.hash, want.hash);
    EXPECT_TRUE(got.game.screen == want.game.screen);
    EXPECT_EQ(got.game.now, want.game.now);
    EXPECT_TRUE(got.game == want.game) << "the game's state differs";
    EXPECT_TRUE(got.record == want.record) << "the record's progress differs";
    EXPECT_EQ(got.end, want.end);
}

struct Jumps {
    const char* what;
    double first_stop;            // seconds; 0: the first run plays to the end
    std::vector<double> landings;  // seconds, one jump after another
};

TEST(ReplaySnapshots, AJumpLandsWhereTheRecordPlayedStraightThereLands) {
    const Script record_script = record_of(two_games);
    const Stand whole = straight(record_script, std::nullopt);
    ASSERT_EQ(whole.end, EndReason::farewell);
    const double end = static_cast<double>(whole.game.now) / ticks_per_second;
    const Jumps table[] = {
        {"back at the end", 0, {end - 10}},
        {"back across a game's end", 50, {20}},
        {"back into a question", 0, {33}},
        {"back out of a question into the game before", 35, {25}},
        {"back into the next game's speed question", 0, {40}},
        {"near the start, before any snapshot", 30, {2}},
        {"into the title, before the first step", 12, {0.5}},
        {"back to the start, then on past the snapshots", 0, {3, 48}},
        {"on out of a question, over snapshots taken before", 0, {34, 50}},
        {"back and back again, as a burst's keys", 0, {end - 10, end - 20, end - 30}},
        {"back past the first snapshot again and again", 20, {10, 9, 8}},
    };
    for (const Jumps& row : table) {
        SCOPED_TRACE(row.what);
        ScriptPlayback record(record_script, true);
        ReplaySnapshots snapshots(record, seconds(1));
        run(record_script, record, &snapshots, std::nullopt,
            row.first_stop > 0 ? std::optional<Tick>(seconds(row.first_stop)) : std::nullopt);
        for (std::size_t i = 0; i < row.landings.size(); ++i) {
            const Tick landing = seconds(row.landings[i]);
            const bool last = i + 1 == row.landings.size();
            SCOPED_TRACE(row.landings[i]);
            const Stand want = straight(record_script, landing);
            const Stand got = run(record_script, record, &snapshots, landing, landing);
            expect_same(got, want);
            // Nothing is played twice that a snapshot holds.
            if (want.steps_played > 20) {
                EXPECT_LT(got.steps_played, want.steps_played / 2);
            }
            // From the last landing the program goes on to the same end.
            if (last) expect_same(run(record_script, record, &snapshots, landing, std::nullopt), whole);
        }
    }
}

TEST(ReplaySnapshots, ManyNearWhereTheReplayPlaysAndFewFarOff) {
    const Script record_script = record_of(two_games);
    ScriptPlayback record(record_script, true);
    const Tick spacing = seconds(0.1);
    ReplaySnapshots snapshots(record, spacing);
    const Tick stop = seconds(55);
    run(record_script, record, &snapshots, std::nullopt, stop);
    // One every 0.1 s would be 550: they grow with the log of the length.
    EXPECT_LE(static_cast<double>(snapshots.kept()), 8 * std::log(static_cast<double>(stop / spacing)));
    // A second back plays on from a snapshot a moment before it: two steps at most.
    const Tick landing = stop - seconds(1);
    const Stand got = run(record_script, record, &snapshots, landing, landing);
    expect_same(got, straight(record_script, landing));
    EXPECT_LE(got.steps_played, 2);
}

TEST(ReplaySnapshots, RestartsForAJumpBackOrOnPastASnapshot) {
    const Script record_script = record_of(two_games);
    ScriptPlayback record(record_script, true);
    ReplaySnapshots snapshots(record, seconds(1));
    EXPECT_FALSE(snapshots.restarts(seconds(10), seconds(20)));  // none taken yet: played on
    EXPECT_TRUE(snapshots.restarts(seconds(10), seconds(5)));
    run(record_script, record, &snapshots, std::nullopt, std::nullopt);
    EXPECT_TRUE(snapshots.restarts(seconds(10), seconds(40)));   // on past kept snapshots
    EXPECT_FALSE(snapshots.restarts(seconds(10), seconds(10.5)));  // none between
}

}  // namespace
}  // namespace zumi

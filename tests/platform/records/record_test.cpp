// SPDX-License-Identifier: MIT
// Games recorded on the headless machine and played back from their records: the same game
// again, or a desync where the record no longer fits the game.
#include "platform/records/recorder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/events/listeners.h"
#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

// Ends the run at player step `at` (0: never), as a closed terminal or a crash would: not by
// the game.
struct Cut {};
class Cutter final : public Events {
public:
    explicit Cutter(int at) : at_(at) {}
    void player_step_ended(Tick, int step, const StepReport&) override {
        if (step == at_) throw Cut{};
    }

private:
    int at_;
};

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string end_line_of(const std::string& trace) {
    const auto ends = trace_lines(trace, "END ");
    return ends.empty() ? "(no END line)" : ends.back();
}

struct Recorded {
    std::string trace;   // of the game as it was played
    std::string record;  // the record's text, read while the recorder still has it open
};

// Plays the script on the headless machine with a recorder listening, up to player step
// `cut_at` when one is given.
Recorded play_recorded(const std::string& script_text, std::string_view name, int cut_at = 0) {
    const Script script = script_from(script_text);
    const std::string path = testing::TempDir() + "zumidox-" + std::string(name) + ".rec";
    std::ostringstream out;
    HeadlessMachine machine(script, out);
    Recorder recorder(path);
    Cutter cutter(cut_at);
    Listeners listeners{&recorder, &machine, &cutter};
    SilentSpeaker speaker;
    Game game(machine, listeners, speaker, script.display, script.limit, script.start_hundredths);
    machine.attach(game.screen);
    recorder.attach(game, script.display, script.start_hundredths);
    try {
        run_program(game);
    } catch (const Cut&) {
    }
    Recorded played{out.str(), file_text(path)};
    std::remove(path.c_str());
    return played;
}

// Games of every kind of end, with presses at ticks, steps and questions, and keys of every
// kind of name.
struct ScriptedGame {
    std::string_view name;
    std::string_view script;
};
const ScriptedGame games[] = {
    {"turns_and_three_lives_lost",
     "start 00:00:00.00\nat q1 press 2\nat p2 press left\nat p20 press up\nat p26 press right\n"
     "at p40 press down\nat q2 press n\n"},
    {"break_across_midnight",
     "display mono\nstart 23:59:58.40\nat 4200 press break\nat 4300 press 1\nat p5 press left\n"
     "at p12 press break\n"},
    {"type_ahead_named_keys_and_two_games",
     "start 23:59:59.99\nat 1500 press 3\nat 1600 press hash\nat 1700 press space\nat 1800 press f10\n"
     "at p1 press right\nat p4 press up\nat p4 press left\nat p30 press x\nat q2 press Y\n"
     "at q3 press pad2\nat q3 press esc\nat q3 press 1\nat q4 press N\n"},
    {"no_answer_at_play_again", "display colour\nstart 13:14:15.16\nat q1 press 3\nat p3 press up\n"},
};

TEST(Record, PlaysBackToTheSameGame) {
    for (const auto& g : games) {
        SCOPED_TRACE(std::string(g.name));
        const Recorded played = play_recorded(std::string(g.script), g.name);
        const Script script = script_from(std::string(g.script));
        const Script record = script_from(played.record);
        EXPECT_EQ(record.display, script.display);
        EXPECT_EQ(record.start_hundredths, script.start_hundredths);
        EXPECT_EQ(record.presses.size(), script.presses.size());
        for (const ScriptPress& p : record.presses) EXPECT_EQ(p.kind, When::Kind::tick);
        EXPECT_EQ(record.expects.size(), trace_lines(played.trace, "P ").size());
        // Every line, the last screen included.
        EXPECT_EQ(run_script(played.record).trace, played.trace);
    }
}

TEST(Record, AGameCutShortKeepsItsRecordUpToTheCut) {
    const Recorded played = play_recorded(std::string(games[0].script), "cut", 30);
    const Script record = script_from(played.record);
    ASSERT_EQ(record.presses.size(), 4u);  // the speed and the turns at steps 2, 20 and 26
    EXPECT_EQ(record.presses.back().key, keys::right);
    ASSERT_FALSE(record.expects.empty());
    EXPECT_EQ(record.expects.back().step, 30u);
    // Played back, it is the same game up to the cut.
    const auto p = trace_lines(played.trace, "P ");
    const auto again = trace_lines(run_script(played.record).trace, "P ");
    ASSERT_GE(again.size(), p.size());
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + static_cast<std::ptrdiff_t>(p.size())), p);
}

TEST(Record, AReplayOfACutRecordEndsWithItsLastStep) {
    const Recorded played = play_recorded(std::string(games[0].script), "cut_replay", 30);
    ScriptPlayback record(script_from(played.record), true);
    PlaybackPlatform platform(record);
    SilentSpeaker speaker;
    Game game(platform, record, speaker, Display::colour, no_limit, 0);
    EXPECT_EQ(run_program(game), EndReason::exhausted);
    EXPECT_EQ(game.player_steps, 30);
}

// The record's text with the tick of its `nth` press (from 0) moved on by `ticks`.
std::string with_press_moved(const std::string& record, int nth, Tick ticks) {
    std::istringstream in(record);
    std::string out;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" press ") != std::string::npos && n++ == nth) {
            const auto t = line.find('t', 3);
            line = "at " + std::to_string(number(line.substr(3, t - 3)) + ticks) + line.substr(t);
        }
        out += line + '\n';
    }
    return out;
}

TEST(Record, AMovedPressEndsInADesyncAtTheFirstStepThatParts) {
    const Recorded played = play_recorded(std::string(games[0].script), "moved");
    const auto p = trace_lines(played.trace, "P ");
    // The turn left of step 2 comes a second late.
    const ProgramRun moved = run_script(with_press_moved(played.record, 1, ticks_per_second));
    EXPECT_EQ(moved.why, EndReason::desync);
    const auto q = trace_lines(moved.trace, "P ");
    ASSERT_FALSE(q.empty());
    ASSERT_LE(q.size(), p.size());
    // Every step before the last one printed ended as recorded; the last one did not.
    const std::string step = words(q.back())[2];
    for (std::size_t i = 0; i + 1 < q.size(); ++i) EXPECT_EQ(words(q[i]).back(), words(p[i]).back()) << i;
    EXPECT_NE(words(q.back()).back(), words(p[q.size() - 1]).back());
    EXPECT_EQ(end_line_of(moved.trace), "END " + words(q.back())[1] + " desync p" + step);
}

TEST(Expect, ChecksTheHashOfItsStepWhereverItStands) {
    const std::string script = "at q1 press 2\nat p2 press left\nat q2 press n\n";
    const auto p = trace_lines(run_script(script).trace, "P ");
    ASSERT_GE(p.size(), 9u);
    const auto hash_of = [&p](int step) { return words(p[static_cast<std::size_t>(step - 1)]).back(); };
    struct Case {
        std::string_view name;
        std::string expects;
        std::string end;  // the END line's last words
    };
    const Case cases[] = {
        {"matching, out of order", "at p9 expect " + hash_of(9) + "\nat p3 expect " + hash_of(3) + "\n", "farewell"},
        {"beyond the last step", "at p99999 expect 0000000000000000\n", "farewell"},
        {"parted, out of order", "at p9 expect " + hash_of(9) + "\nat p7 expect 0000000000000000\n", "desync p7"},
        {"two for one step, one parted", "at p5 expect " + hash_of(5) + "\nat p5 expect 0000000000000000\n",
         "desync p5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const std::string end = end_line_of(run_script(script + c.expects).trace);
        EXPECT_EQ(end.substr(end.size() - c.end.size()), c.end) << end;
    }
}

TEST(Expect, APartedStepEndsTheRunRightAfterItsPLine) {
    // The screen due at the parted step, and the ghost step that would follow, never come.
    const std::string script =
        "at q1 press 2\nat p5 screen\nat p5 expect 0000000000000000\nat p6 screen\nat q2 press n\n";
    const ProgramRun run = run_script(script);
    EXPECT_EQ(run.why, EndReason::desync);
    const std::vector<std::string> lines = trace_lines(run.trace);
    const auto p5 = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("P ", 0) == 0 && words(l)[2] == "5"; });
    ASSERT_NE(p5, lines.end());
    const std::string t = words(*p5)[1];
    const std::vector<std::string> tail(p5 + 1, lines.end());
    ASSERT_EQ(tail.size(), 1 + 1 + 2 * Screen::rows + 1 + 1u);
    EXPECT_EQ(tail.front(), "X " + t);
    EXPECT_EQ(tail[1], "SCREEN " + t);
    EXPECT_EQ(tail.back(), "END " + t + " desync p5");
}

TEST(Expect, IsAStepAndSixteenLowerCaseHexDigits) {
    EXPECT_EQ(script_from("at p12 expect 0123456789abcdef\n").expects.at(0).hash, 0x0123456789abcdefULL);
    for (const std::string_view line : {"at 500 expect 0123456789abcdef", "at q2 expect 0123456789abcdef",
                                        "at p2 expect 0123456789ABCDEF", "at p2 expect 0123456789abcde",
                                        "at p2 expect", "at p2 expect 0123456789abcdef 1"}) {
        SCOPED_TRACE(std::string(line));
        EXPECT_THROW(script_from(std::string(line) + "\n"), ScriptError);
    }
}

TEST(Record, AFileThatTakesNoWritesIsRefusedAtTheStart) {
    try {
        Recorder recorder("/dev/full");
        FAIL() << "taken";
    } catch (const RecordError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write /dev/full: No space left on device");
    }
}

TEST(Record, AWriteThatFailsLaterIsToldAtOnceAndKept) {
    // A file that may grow to 200 bytes: the first lines fit, the game's do not.
    const std::string path = ::testing::TempDir() + "limited.rec";
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    std::vector<std::string> told;
    {
        Recorder recorder(path);
        recorder.on_failure([&](const std::string& error) { told.push_back(error); });
        Rig rig;
        recorder.attach(rig.game, Display::colour, 0);
        for (int step = 1; step <= 5; ++step) recorder.player_step_ended(0, step, rig.step_report());
        EXPECT_EQ(recorder.error(), "cannot write " + path + ": File too large");
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(told, std::vector<std::string>{"cannot write " + path + ": File too large"});
}

TEST(Record, APathThatCannotBeCreatedIsRefusedWithItsReason) {
    const std::string path = "/nonexistent/folder/game.rec";
    try {
        Recorder recorder(path);
        FAIL() << "created";
    } catch (const RecordError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot create " + path + ": No such file or directory");
    }
}

}  // namespace
}  // namespace zumi

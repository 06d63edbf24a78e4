// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/flow/flow.h"
#include "game/input/keys.h"
#include "game/screen/cp437.h"
#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

// One parade step lasts 35800 ticks, so two parades of 60 steps put the first question at tick
// 4296000.
constexpr Tick parade_step = 25 * 1432;
constexpr Tick first_question = 2 * 60 * parade_step;  // after the two parades
// The time one pass of a waiting loop takes, about a millisecond at the 1193180 ticks per second
// that the script times below work out to.
constexpr Tick poll = 1193;

// A line reads "Q", the tick, the question's kind and the key, so words()[1] is the time and
// words()[3] the answer.
std::vector<std::string> answers(const std::string& trace) { return trace_lines(trace, "Q "); }

// With no END line or several, the result is a count in words, so a failed comparison shows what
// went wrong instead of reading past an empty list.
std::string end_line(const std::string& trace) {
    const auto ends = trace_lines(trace, "END ");
    return ends.size() == 1 ? ends[0] : "(" + std::to_string(ends.size()) + " END lines)";
}

// Both bits of 0x30 must be set: 0xEF and 0xDF each lack one of them and stay colour, while 0x31
// and 0xFF show that the other bits do not matter.
TEST(BuildColourMap, MonochromeOnlyWhenBothDisplayBitsAreSet) {
    const ColourMap colour = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const ColourMap mono = {0, 7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15};
    struct Case {
        std::uint8_t equipment;
        bool mono;
    };
    for (const Case c : {Case{0x30, true}, Case{0x31, true}, Case{0x3F, true}, Case{0xFF, true},
                         Case{0x00, false}, Case{0x10, false}, Case{0x20, false}, Case{0xEF, false},
                         Case{0xDF, false}, Case{0x0F, false}}) {
        EXPECT_EQ(build_colour_map(c.equipment), c.mono ? mono : colour) << int{c.equipment};
    }
}

TEST(SpeedQuestion, OnlyOneTwoAndThreeAnswer) {
    // Eight keys are turned down before the 2, so the answer comes after 1 + 8 = 9 passes, 10737
    // ticks into the question.
    const ProgramRun r = run_script(
        "at q1 press 0\nat q1 press 4\nat q1 press x\nat q1 press esc\nat q1 press f1\n"
        "at q1 press up\nat q1 press space\nat q1 press enter\nat q1 press 2\n"
        "limit 5\n");
    // Taken at the first pass; each key turned down costs one more pass.
    EXPECT_EQ(answers(r.trace), std::vector<std::string>{"Q " + std::to_string(first_question + 9 * poll) + " speed 2"});
}

TEST(SpeedQuestion, TheAnswerSetsTheLengthOfEveryGhostStep) {
    struct Case {
        char key;
        Tick count;
    };
    for (const Case c : {Case{'1', 2150}, Case{'2', 1750}, Case{'3', 1200}}) {
        SCOPED_TRACE(c.key);
        const ProgramRun r = run_script(std::string("at q1 press ") + c.key + "\nlimit 6\n");
        const auto p = trace_lines(r.trace, "P ");
        const auto g = trace_lines(r.trace, "G ");
        ASSERT_GE(p.size(), 2u);
        ASSERT_GE(g.size(), 1u);
        // The first ghost step ends count * 96 ticks after the first player step: 206400 ticks for
        // speed 1, 168000 for 2 and 115200 for 3.
        EXPECT_EQ(number(words(g[0])[1]) - number(words(p[0])[1]), c.count * 96);
        EXPECT_EQ(number(words(p[1])[1]), number(words(g[0])[1]));  // a player step takes no time
    }
}

TEST(SpeedQuestion, ADigitTypedDuringTheParadesAnswersAtTheFirstPoll) {
    // Plain press times are in milliseconds and the parades last about 3600, so both keys are
    // already in the buffer when the question starts. The older one wins, and with no wait for a
    // press the answer costs no pass.
    const ProgramRun r = run_script("at 1500 press 3\nat 1600 press 1\nlimit 5\n");
    EXPECT_EQ(answers(r.trace), std::vector<std::string>{"Q " + std::to_string(first_question) + " speed 3"});
}

TEST(SpeedQuestion, ThePadsTwoAnswersOnlyUntilTheArrowsAreTrapped) {
    // The first game: nobody steers, so the ghosts take all three lives.
    const ProgramRun first = run_script("at q1 press pad2\nat q2 press y\nat q3 press pad2\n");
    const auto q = answers(first.trace);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(words(q[0])[2] + words(q[0])[3], "speed2");
    EXPECT_EQ(words(q[1])[2] + words(q[1])[3], "replayy");
    // The second game's pad 2 goes to the down trap; the question then finds nothing.
    const Tick third_question = number(words(q[1])[1]) + first_question;
    // The one pass takes in the press, which the trap swallows. The next poll finds no key and the
    // script has no presses left, so the run ends there.
    EXPECT_EQ(end_line(first.trace), "END " + std::to_string(third_question + poll) + " exhausted");

    // The same start, but with a main-row 2 behind the pad's. The trapped key never reaches the
    // question, so it costs no extra pass and the 2 answers after just one. The limit stops the
    // game that follows.
    const ProgramRun main_row = run_script("at q1 press 3\nat q2 press y\nat q3 press pad2\nat q3 press 2\nlimit 40\n");
    const auto q2 = answers(main_row.trace);
    ASSERT_EQ(q2.size(), 3u);
    EXPECT_EQ(words(q2[2])[2] + words(q2[2])[3], "speed2");
    EXPECT_EQ(number(words(q2[2])[1]), number(words(q2[1])[1]) + first_question + poll);
}

// Row `row` of a screen dump, as glyph pictures, columns first..last.
std::string dump_row(const ScreenDump& d, int row, int first, int last) {
    // A picture may take several bytes in UTF-8, so the row is first turned into one code byte per
    // cell; only then does column c sit at index c - 1. Rows and columns count from 1.
    const std::string codes = cp437_from_utf8(d.glyph_rows[static_cast<std::size_t>(row - 1)]);
    std::string out;
    for (int c = first; c <= last; ++c) out += cp437_utf8(static_cast<std::uint8_t>(codes[static_cast<std::size_t>(c - 1)]));
    return out;
}

std::string attributes(const ScreenDump& d, int row, int first, int last) {
    // Each cell takes two hex digits, so column 38 starts at offset 74 and columns 38 to 40 give
    // six characters.
    return d.attribute_rows[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(2 * (first - 1)),
                                                                     static_cast<std::size_t>(2 * (last - first + 1)));
}

TEST(TitleSequence, TheParadesRunAlongRow14) {
    const Tick second_parade = 60 * parade_step;
    struct Case {
        Tick due;
        int first_column;
        std::string_view row14;  // from first_column on
        int face_column;
    };
    // The dumps sit on both sides of a step: one due exactly when a pause ends still shows the old
    // picture, and one tick later shows the new one. Sixty steps move the face 59 columns, from 60
    // to 1 and then from 16 to 75.
    const Case cases[] = {
        {1, 58, "  ☻ ", 60},                                 // the first step
        {parade_step, 58, "  ☻ ", 60},                       // still the first step when its pause ends
        {parade_step + 1, 58, " ☻  ", 59},                   // the second step
        {second_parade, 1, "☻ ", 1},                         // the face at rest in column 1
        {second_parade + 1, 1, " ♥   ♦♣♠       ☻ ", 16},     // the pack's first step wipes it
        {first_question, 59, "  ♥   ♦♣♠       ☻ ", 75},      // the pack's last step, before the question
    };
    std::string script;
    // The suffix t makes the time a tick count; without it the number is in milliseconds, too
    // coarse to tell neighbouring ticks apart.
    for (const Case& c : cases) script += "at " + std::to_string(c.due) + "t screen\n";
    const ProgramRun r = run_script(script);
    const auto dumps = screen_dumps(r.trace);
    ASSERT_EQ(dumps.size(), std::size(cases) + 1);  // and the one at the end
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.due);
        EXPECT_EQ(dumps[i].tick, c.due);
        // The row is read to column 80 and then cut to the byte length of the expected picture, so
        // only the cells that the case spells out are compared.
        EXPECT_EQ(dump_row(dumps[i], 14, c.first_column, 80).substr(0, c.row14.size()), c.row14);
        EXPECT_EQ(attributes(dumps[i], 14, c.face_column, c.face_column), "0a");
        EXPECT_EQ(dump_row(dumps[i], 5, 29, 47), "Z U M I   ∙   D O X");
        EXPECT_EQ(attributes(dumps[i], 5, 38, 40), "0e8a0e");
    }
    EXPECT_EQ(end_line(r.trace), "END " + std::to_string(first_question) + " exhausted");
}

TEST(TitleSequence, OnAMonochromeDisplayTheTitleIsBrightAndTheDotStillBlinks) {
    const ProgramRun r = run_script("display mono\nat 1t screen\n");
    const auto dumps = screen_dumps(r.trace);
    ASSERT_FALSE(dumps.empty());
    // The title and the face go through the colour map and become 15. The dot keeps 8a, the value
    // it has on a colour display.
    EXPECT_EQ(attributes(dumps[0], 5, 37, 41), "0f0f8a0f0f");
    EXPECT_EQ(attributes(dumps[0], 14, 60, 60), "0f");
    // The question: title colour 15, options 15.
    const ScreenDump& last = dumps.back();
    EXPECT_EQ(dump_row(last, 12, 29, 51), "Choose speed of game:  ");
    EXPECT_EQ(dump_row(last, 15, 24, 56), "1 = slow   2 = medium   3 = FAST!");
    EXPECT_EQ(attributes(last, 12, 29, 29), "0f");
    EXPECT_EQ(attributes(last, 15, 24, 24), "0f");
}

TEST(RunEnds, ExhaustedAndLimitEndsAtTheLastBoundaryReached) {
    struct Case {
        std::string_view name;
        std::string script;
        std::string end;
    };
    // A limit in seconds ends the run at the last boundary that fits. One second is 1193180 ticks,
    // and 833 counts of 1432 make 1192856; one more would pass it. Within a question the
    // boundaries are polls: 4296000 + 6400 * 1193 = 11931200. A press still to come keeps the
    // question polling, so those runs reach their limit and do not end as exhausted.
    const Case cases[] = {
        {"no presses: the first question finds none", "", "4296000 exhausted"},
        {"a limit within the parades", "limit 1\n", "1192856 limit"},  // 833 parade counts
        {"a limit with decimals", "limit 2.5\n", "2982856 limit"},
        {"a press whose moment never comes", "limit 10\nat q5 press y\n", "11931200 limit"},
        {"an ignored press, then one that never comes", "at q1 press 9\nat q2 press n\nlimit 6\n", "7158007 limit"},
        {"a limit of nothing", "limit 0\n", "0 limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const ProgramRun r = run_script(c.script);
        EXPECT_EQ(end_line(r.trace), "END " + c.end);
        // The sound is cut off and the screen printed, at the same time, just before the end.
        const auto lines = trace_lines(r.trace);
        // The closing lines are found by counting back from the end, so a change in the length of
        // a screen dump moves these indexes.
        ASSERT_GE(lines.size(), 54u);
        const std::string t = words(c.end)[0];
        EXPECT_EQ(lines[lines.size() - 54], "X " + t);
        EXPECT_EQ(lines[lines.size() - 53], "SCREEN " + t);
        EXPECT_EQ(r.why, c.end.find("limit") != std::string::npos ? EndReason::limit : EndReason::exhausted);
    }
}

// Two screens due within one advance, listed out of order.
TEST(RunTrace, ScreensDueWithinOneAdvanceComeOutInTimeOrder) {
    // Both fall within one parade pause (35800 ticks).
    const ProgramRun r = run_script("at 1000 screen\nat 999.5 screen\n");
    const auto dumps = screen_dumps(r.trace);
    ASSERT_EQ(dumps.size(), 3u);
    // 999.5 ms is 1192583.41 ticks, and the fraction is dropped.
    EXPECT_EQ(dumps[0].tick, 1192583u);
    EXPECT_EQ(dumps[1].tick, 1193180u);
}

TEST(ReplayQuestion, AnswersAndKeysItIgnores) {
    enum class Outcome { new_game, farewell, exhausted };
    struct Case {
        std::string_view keys;  // presses at its start, in this order
        Outcome outcome;
        std::string_view answer;
    };
    const Case cases[] = {
        {"y", Outcome::new_game, "y"},
        {"Y", Outcome::new_game, "Y"},
        {"n", Outcome::farewell, "n"},
        {"N", Outcome::farewell, "N"},
        {"a x 1 N", Outcome::farewell, "N"},
        {"f1 esc enter space y", Outcome::new_game, "y"},
        {"break Y", Outcome::new_game, "Y"},
        {"up down", Outcome::exhausted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys));
        std::string script;
        for (const std::string& k : words(c.keys)) script += "at q1 press " + k + "\n";
        // The question is called directly on a new rig, so it is the first one, q1, and starts at
        // tick 0.
        Rig rig(script_from(script));
        rig.game.keyboard.press(keys::printable('n'));  // typed during play: never an answer
        // A normal return means a new game; both other outcomes arrive as a ProgramEnd, so this
        // value stands unless the catch changes it.
        Outcome outcome = Outcome::new_game;
        try {
            replay_question(rig.game);
        } catch (const ProgramEnd& end) {
            outcome = end.why == EndReason::farewell ? Outcome::farewell : Outcome::exhausted;
            // The line above files every reason but farewell under exhausted, so other reasons
            // must be ruled out here.
            EXPECT_TRUE(end.why == EndReason::farewell || end.why == EndReason::exhausted);
        }
        EXPECT_EQ(outcome, c.outcome);
        const auto q = answers(rig.trace.str());
        if (c.answer.empty()) {
            EXPECT_TRUE(q.empty());
            continue;
        }
        ASSERT_EQ(q.size(), 1u);
        // One pass to take the presses, then one for each key turned down.
        const Tick passes = words(c.keys).size();
        EXPECT_EQ(q[0], "Q " + std::to_string(passes * poll) + " replay " + std::string(c.answer));
        EXPECT_EQ(trace_lines(rig.trace.str(), "R "), std::vector<std::string>{"R 0"});
    }
}

TEST(ReplayQuestion, IsWrittenOverTheLivesInBlinkingGreen) {
    Rig rig(script_from("at q1 press y\n"));
    Screen& s = rig.screen();
    s.move_cursor(25, 1);
    s.write_text("dots 123 ");
    // Colour 5 differs from both the 138 of the text and the 7 left afterwards, so neither can be
    // a leftover of the colours in force before.
    s.set_colours(5, 0);
    replay_question(rig.game);
    std::string text;
    for (int c = 10; c <= 22; ++c) {
        text += static_cast<char>(s.cell_glyph(25, c));
        EXPECT_EQ(s.cell_attribute(25, c), 138);
    }
    EXPECT_EQ(text, "Play again???");
    // "dots 123 " puts its 3 in column 8, so the question, which starts in column 10, leaves the
    // count alone.
    EXPECT_EQ(s.cell_glyph(25, 8), '3');
    EXPECT_EQ(s.attribute(), 7);  // the colours a new game starts in
}

TEST(Farewell, ClearsTheScreenAndWritesInColourMapEntry1) {
    for (const Display display : {Display::colour, Display::mono}) {
        SCOPED_TRACE(display == Display::mono ? "mono" : "colour");
        Script script = script_from("at q1 press n\n");
        script.display = display;
        Rig rig(script);
        Screen& s = rig.screen();
        // The screen is dirtied in odd colours first, because the loop below expects the
        // farewell's attribute in all 2000 cells, blanks included.
        s.set_colours(26, 12);
        s.write_text("left over");
        EXPECT_THROW(replay_question(rig.game), ProgramEnd);
        const int attribute = display == Display::mono ? 7 : 1;
        const std::string farewell = "Too much for you, eh?  Try me again sometime...";
        for (int row = 1; row <= 25; ++row)
            for (int c = 1; c <= 80; ++c) {
                const bool text = row == 1 && c <= static_cast<int>(farewell.size());
                ASSERT_EQ(s.cell_glyph(row, c), text ? farewell[static_cast<std::size_t>(c - 1)] : ' ') << row << "," << c;
                ASSERT_EQ(s.cell_attribute(row, c), attribute) << row << "," << c;
            }
        EXPECT_EQ(s.cursor_row(), 2);
        EXPECT_EQ(s.cursor_column(), 1);
        EXPECT_FALSE(s.intense_backgrounds());
    }
}

TEST(WinSequence, WaitsFifteenUnitsAndCountsAgainAfterTheClockFallsBack) {
    struct Case {
        std::string_view name;
        std::int64_t start;
        Tick ends;  // the first pass at which the clock reads 15 units on
    };
    // The wait ends at the first pass past 14.5 seconds, as the clock then reads 15: 14502 passes
    // give 14.4998 seconds and 14503 give 14.5008. Starting ten seconds before the hour, the count
    // begins again at the change, so the wait is 10 + 14.5 seconds, or 24504 passes.
    const Case cases[] = {
        {"within an hour", clock_time(10, 0, 0), 14503 * poll},        // 10:00:14.50 is 10:00:15
        {"across an hour change", clock_time(10, 59, 50), 24504 * poll},  // 15 units after 11:00:00
        {"across midnight", clock_time(23, 59, 50), 24504 * poll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Rig rig(script_starting_at(c.start));
        win_sequence(rig.game);
        EXPECT_EQ(rig.game.timeline.now(), c.ends);
        EXPECT_EQ(trace_lines(rig.trace.str(), "W "), std::vector<std::string>{"W 0"});
    }
}

TEST(WinSequence, CheersOnRow25ScrollsTheBoardAndQueuesTheCelebration) {
    Rig rig;
    Screen& s = rig.screen();
    draw_board(s, rig.game.colour_map);
    write_status(s, 0, 2);
    s.set_colours(14, 0);
    s.move_cursor(25, 28);
    // Banner and credit fill columns 28 to 76, so the row shows exactly where the cheers stop.
    s.write_text("  Z U M I - D O X ");
    s.set_colours(5);
    s.write_text("        (C) 2026 ZUMI-DOX team.");
    std::vector<std::string> rows_before;
    // Index 0 holds row 1. Row 25 is left out because it stays in place while the board scrolls.
    for (int row = 1; row <= 24; ++row) {
        std::string text;
        for (int c = 1; c <= 80; ++c) text += static_cast<char>(s.cell_glyph(row, c));
        rows_before.push_back(text);
    }

    win_sequence(rig.game);
    std::string row25;
    for (int c = 1; c <= 80; ++c) row25 += static_cast<char>(s.cell_glyph(25, c));
    EXPECT_EQ(row25.substr(0, 9), "dots 0   ");
    // The cheers take 51 cells, columns 10 to 60, so of the year in the credit only the final 6,
    // in column 61, is left.
    EXPECT_EQ(row25.substr(9, 51), "You did it!!!   Yeeeeeeeeee  HAAAAAAAAAAAW!!!!!!!!!");
    EXPECT_EQ(row25.substr(60, 16), "6 ZUMI-DOX team.");  // the end of the credit stays
    for (int c = 10; c <= 22; ++c) EXPECT_EQ(s.cell_attribute(25, c), 138) << c;
    // 202 is 12 * 16 + 10, colour 10 on background 12. The row that scrolls in at 24 is blank in
    // the same attribute.
    for (int c = 23; c <= 60; ++c) EXPECT_EQ(s.cell_attribute(25, c), 202) << c;
    EXPECT_EQ(s.cell_attribute(25, 61), 5);
    for (int row = 1; row <= 23; ++row) {
        std::string text;
        for (int c = 1; c <= 80; ++c) text += static_cast<char>(s.cell_glyph(row, c));
        EXPECT_EQ(text, rows_before[static_cast<std::size_t>(row)]) << "row " << row;  // one row up
    }
    for (int c = 1; c <= 80; ++c) {
        ASSERT_EQ(s.cell_glyph(24, c), 32);
        ASSERT_EQ(s.cell_attribute(24, c), 202);
    }
    EXPECT_EQ(s.attribute(), 12);  // colour-map entry 12 on 0: the intense request ends
    EXPECT_FALSE(s.intense_backgrounds());

    const auto queued = sounds(rig.trace.str());
    // Two beeps, 42 fanfare entries at indexes 2 to 43, and a last beep make 45. Only the two ends
    // of the fanfare are compared.
    ASSERT_EQ(queued.size(), 45u);  // beep, beep, the fanfare, beep
    EXPECT_EQ(queued[0], (Sound{128, 800}));
    EXPECT_EQ(queued[1], (Sound{128, 800}));
    EXPECT_EQ(queued[2], (Sound{29, 523}));
    EXPECT_EQ(queued[43], (Sound{112, 0}));  // the long C's silence
    EXPECT_EQ(queued[44], (Sound{128, 800}));
}

}  // namespace
}  // namespace zumi

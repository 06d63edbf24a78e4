// SPDX-License-Identifier: MIT
#include "platform/records/script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "game/input/keys.h"

namespace zumi {
namespace {

// The name given here is no file on disk; it is what a ScriptError's message opens with, which the
// test of malformed lines relies on when it looks for "play.script:4: ".
Script parse(const std::string& text) {
    std::istringstream in(text);
    return parse_script(in, "play.script");
}

// Takes ticks of the machine's clock, not the milliseconds that a bare number after "at" counts.
When tick(Tick t) { return When{When::Kind::tick, t}; }

// The kind counts as much as the value: tick 1, question 1 and player step 1 are three different
// moments.
bool same(const When& a, const When& b) { return a.kind == b.kind && a.value == b.value; }

// An empty script is a valid one: it starts at 10:00:00.00, which is 3600000 hundredths, and may
// run for an hour of ticks.
TEST(Script, DefaultsWhenEmpty) {
    const Script s = parse("");
    EXPECT_EQ(s.display, Display::colour);
    EXPECT_EQ(s.start_hundredths, 10LL * 3600 * 100);
    EXPECT_EQ(s.limit, 3600 * ticks_per_second);
    EXPECT_TRUE(s.presses.empty());
    EXPECT_TRUE(s.screens.empty());
}

TEST(Script, MomentsOfAPress) {
    struct Case {
        std::string_view line;
        When when;
    };
    // A bare number is in milliseconds, down to three decimals, and turns into ticks rounded down:
    // 12.5 ms is 12500 us, times 1.19318 gives 14914.75, so 14914. A number ending in t is taken
    // as ticks unchanged. Steps and questions are plain counts from 1.
    const Case cases[] = {
        {"at 4500 press y", tick(5369310)},  // floor(4500000 us * 1193180 / 10^6)
        {"at 12.5 press y", tick(14914)},
        {"at 0.001 press y", tick(1)},
        {"at 1.25 press y", tick(1491)},
        {"at 0 press y", tick(0)},
        {"at 5370000t press y", tick(5370000)},
        {"at 0t press y", tick(0)},
        {"at p12 press y", When{When::Kind::player_step, 12}},
        {"at q1 press y", When{When::Kind::question, 1}},
        {"at q40 press y", When{When::Kind::question, 40}},
    };
    for (const Case& c : cases) {
        const Script s = parse(std::string(c.line));
        // Must stop the test rather than go on, as the next lines index the first press.
        ASSERT_EQ(s.presses.size(), 1u) << c.line;
        EXPECT_TRUE(same(s.presses[0].when(), c.when)) << c.line << ": got " << s.presses[0].value;
        EXPECT_EQ(s.presses[0].key, keys::printable('y'));
    }
}

TEST(Script, AcceptsCommentsBlankLinesTabsAndCrLf) {
    const Script s = parse(
        "# a whole-line comment\r\n"
        "\r\n"
        "   \t\n"
        "display mono   # the equipment byte 0x30\r\n"
        "\tat\tq1\t press  3\t\r\n"
        "at p2 press left#no blank before the comment\n"
        "at 100 screen\n"
        "at q2 press N");  // no line end at the end
    EXPECT_EQ(s.display, Display::mono);
    ASSERT_EQ(s.presses.size(), 3u);
    EXPECT_EQ(s.presses[0].key, keys::printable('3'));
    EXPECT_TRUE(same(s.presses[0].when(), When{When::Kind::question, 1}));
    EXPECT_EQ(s.presses[1].key, keys::left);
    EXPECT_EQ(s.presses[2].key, keys::printable('N'));
    ASSERT_EQ(s.screens.size(), 1u);
    // 100 ms is exactly 119318 ticks, so no rounding hides here.
    EXPECT_TRUE(same(s.screens[0], tick(119318)));
}

// Settings and presses are treated differently: the last display, start and limit win, while
// presses stay in line order even when their times run backwards, as 900 before 100 does here.
TEST(Script, LaterSettingsReplaceEarlierOnesAndPressesKeepTheirOrder) {
    const Script s = parse(
        "display mono\nstart 01:02:03.04\nlimit 5\n"
        "at 900 press b\nat 100 press a\n"
        "display colour\nstart 23:59:08.13\nlimit 2.5\n");
    EXPECT_EQ(s.display, Display::colour);
    EXPECT_EQ(s.start_hundredths, ((23 * 60 + 59) * 60 + 8) * 100LL + 13);
    EXPECT_EQ(s.limit, 2982950u);  // 2.5 s
    ASSERT_EQ(s.presses.size(), 2u);
    EXPECT_EQ(s.presses[0].key, keys::printable('b'));
    EXPECT_EQ(s.presses[1].key, keys::printable('a'));
}

TEST(Script, StartAndLimitForms) {
    EXPECT_EQ(parse("start 00:00:00.00").start_hundredths, 0);
    EXPECT_EQ(parse("start 23:59:59.99").start_hundredths, 8639999);
    EXPECT_EQ(parse("limit 0").limit, 0u);
    EXPECT_EQ(parse("limit 0.000001").limit, 1u);
    EXPECT_EQ(parse("limit 10").limit, 11931800u);
    // Two hours are 8590896000 ticks, more than 32 bits hold, so the product has to be worked out
    // as a Tick and not as an int.
    EXPECT_EQ(parse("limit 7200").limit, Tick{7200} * 1193180);
}

TEST(Script, KeysOfEveryKind) {
    const Script s = parse(
        "at 1 press up\nat 1 press pad2\nat 1 press break\nat 1 press enter\n"
        "at 1 press esc\nat 1 press space\nat 1 press f1\nat 1 press f10\nat 1 press ~\n");
    // In the order of the script's lines, since the loop below pairs them by index.
    const Key expected[] = {keys::up,    Key{'2', 80},          keys::brk,
                            keys::enter, keys::esc,             keys::space,
                            keys::function(1), keys::function(10), keys::printable('~')};
    // Guards the loop, which runs over the presses and would read past the end of the expected
    // keys if there were more of them.
    ASSERT_EQ(s.presses.size(), std::size(expected));
    for (std::size_t i = 0; i < s.presses.size(); ++i) EXPECT_EQ(s.presses[i].key, expected[i]) << i;
}

TEST(Script, RefusesAMalformedLineNamingFileAndLine) {
    struct Case {
        std::string_view line;
        std::string_view fault;  // a part of the message
    };
    // Several cases sit just past an accepted form: four decimals where three pass, f11 after f10,
    // p0 and q0 below the first count, and capitals in words that are known in lower case.
    const Case cases[] = {
        {"dance", "unknown directive"},
        {"Display mono", "unknown directive"},
        {"display tv", "display"},
        {"at soon press y", "time"},
        {"at -5 press y", "time"},
        {"at 1.2345 press y", "time"},
        {"at 5tt press y", "time"},
        {"at t press y", "time"},
        {"at p0 press y", "moment"},
        {"at q0 screen", "moment"},
        {"at px press y", "moment"},
        {"at 5 press shift", "unknown key"},
        {"at 5 press Up", "unknown key"},
        {"at 5 press f11", "unknown key"},
        {"at 5 press #", "word"},  // the comment takes the key away
        {"at 5 press", "word"},
        {"at 5 press y n", "word"},
        {"at 5 screen now", "word"},
        {"at 5 jump", "unknown action"},
        {"at", "at"},
        {"display mono extra", "word"},
        {"display", "word"},
        {"start 24:00:00.00", "range"},
        {"start 10:60:00.00", "range"},
        {"start 10:00:00", "start"},
        {"start 10.00.00.00", "start"},
        {"start 1a:00:00.00", "start"},
        {"limit soon", "limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        try {
            // The line under test is the fourth, so the number in the message also proves that
            // comment and blank lines are counted. The lines around it are valid and cannot be the
            // ones refused.
            parse("# first\n\nat q1 press 2\n" + std::string(c.line) + "\nat q2 press n\n");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match only at the very start, so this checks
            // a prefix.
            EXPECT_EQ(message.rfind("play.script:4: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.fault), std::string::npos) << message;
        }
    }
}

TEST(Script, AMissingFileIsRefused) {
    const std::string path = "/nonexistent/folder/play.script";
    try {
        load_script(path);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // Only the path is looked for, which leaves the rest of the wording free to change.
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace zumi

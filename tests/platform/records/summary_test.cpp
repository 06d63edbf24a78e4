// SPDX-License-Identifier: MIT
// A record checked by playing it to the end of what it holds: the games, the dots, the wins,
// and where it parts from its game; never on toward its limit for a press that cannot come.
#include "platform/records/summary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zumi {
namespace {

// The first `lines` lines of a record of the corpus (all: 0), then `more`.
Script corpus_record(const std::string& game, int lines = 0, const std::string& more = "") {
    std::ifstream in(std::string(ZUMIDOX_CORPUS) + "/" + game + ".script");
    std::string text, line;
    for (int n = 0; std::getline(in, line) && (lines == 0 || n < lines); ++n) text += line + '\n';
    EXPECT_FALSE(text.empty()) << game;
    std::istringstream record(text + more);
    return parse_script(record, game);
}

TEST(RecordCheck, TellsTheGamesTheBestDotsTheWinsAndTheChecks) {
    const RecordCheck won = check_record(corpus_record("won-medium-colour"));
    EXPECT_EQ(won.end, EndReason::farewell);
    EXPECT_EQ(check_line(won), "1 game, 468 of 468 dots, 1 win in " + minutes(*won.summary.fastest_win) +
                                   ", checks passed");
    const RecordCheck lost = check_record(corpus_record("terminal-medium-colour"));
    EXPECT_EQ(check_line(lost), "1 game, " + std::to_string(lost.summary.dots) + " of 468 dots, checks passed");
    EXPECT_GT(lost.summary.dots, 0);
}

TEST(RecordCheck, AnEditedRecordPartsFromItsGameAtTheStepEdited) {
    Script edited = corpus_record("terminal-medium-colour");
    edited.expects[2].hash ^= 1;  // player step 3's
    const RecordCheck check = check_record(edited);
    EXPECT_EQ(check.end, EndReason::desync);
    EXPECT_EQ(check.parted_at, 3u);
    EXPECT_FALSE(check.summary.checked);
    EXPECT_TRUE(check_line(check).ends_with(", parts from its game at player step 3")) << check_line(check);
}

// A record that holds a press whose moment never comes ends where what it holds ends, as
// exhausted: not 100 days later at its limit.
TEST(RecordCheck, APressThatCanNeverComeEndsTheRecordAtOnce) {
    struct Case {
        const char* name;
        int lines;  // of the record, before the press
        const char* press;
    };
    const Case cases[] = {
        {"a step beyond the record", 20, "at p99999 press left\n"},
        {"a question beyond the record, in a game", 20, "at q99 press y\n"},
        {"a question that never comes, at the title", 7, "at q5 press 1\n"},
    };
    const Tick tenth_step = 5566321 + 1;  // after line 20's press, the record holds no more
    for (const Case& c : cases) {
        const RecordCheck check = check_record(corpus_record("terminal-medium-colour", c.lines, c.press));
        EXPECT_EQ(check.end, EndReason::exhausted) << c.name;
        EXPECT_LT(check.summary.length, tenth_step + 10 * ticks_per_second) << c.name;
    }
}

}  // namespace
}  // namespace zumi

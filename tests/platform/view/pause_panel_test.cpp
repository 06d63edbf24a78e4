// SPDX-License-Identifier: MIT
#include "platform/view/pause_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zumi {
namespace {

// Checks the pause panel from two sides: the cells laid on a text screen, read back as rows of
// text, and the lines and key actions PausePanel gives for a game and for a replay. Rows and
// columns count from 1 but the cell array from 0, so row 12, column 41 is cell 11 * columns + 40.
// Glyphs are narrowed to one byte, so the frame is compared as raw bytes.
std::string row_text(const ScreenCells& cells, int row) {
    std::string text;
    for (int c = 1; c <= Screen::columns; ++c) text += static_cast<char>(cells[static_cast<std::size_t>((row - 1) * Screen::columns + c - 1)].glyph);
    return text;
}

// A frame's top or bottom edge, 14 columns wide, between its two corners.
std::string edge(char left, char right) {
    // The corners overwrite the first and last of the 14 bars, which leaves 12 between them.
    std::string text(14, '\xCD');
    text.front() = left;
    text.back() = right;
    return text;
}

TEST(LayPanel, FramesTheLinesCentredAndLeavesTheRestOfTheCells) {
    ScreenCells cells{};
    lay_panel(cells, {"Paused", "", "p  go on"});
    // Three lines, a blank row above and below them and the frame: rows 10 to 16, columns 34
    // to 47, the title centred and the other lines in a column.
    EXPECT_EQ(row_text(cells, 10).substr(33, 14), edge('\xC9', '\xBB'));
    // The longest line sets the width: "p  go on" has 8 characters, and two spaces and a frame
    // cell on either side make 14. "Paused" has 6, so it gets three spaces on either side.
    EXPECT_EQ(row_text(cells, 12).substr(33, 14), "\xBA   Paused   \xBA");
    EXPECT_EQ(row_text(cells, 14).substr(33, 14), "\xBA  p  go on  \xBA");
    EXPECT_EQ(row_text(cells, 16).substr(33, 14), edge('\xC8', '\xBC'));
    EXPECT_EQ(cells[static_cast<std::size_t>(11 * Screen::columns + 40)].attribute, 0x1F);
    EXPECT_EQ(row_text(cells, 9), std::string(Screen::columns, ' '));
    EXPECT_EQ(row_text(cells, 17), std::string(Screen::columns, ' '));
    EXPECT_EQ(row_text(cells, 12).substr(0, 33), std::string(33, ' '));

    ScreenCells high{};
    // The third argument puts the frame's top on row 2 instead of centring it, so the text lands
    // on row 4, below the blank row.
    lay_panel(high, {"0:15  x2"}, 2);
    EXPECT_EQ(row_text(high, 2).substr(33, 14), edge('\xC9', '\xBB'));
    EXPECT_EQ(row_text(high, 4).substr(33, 14), "\xBA  0:15  x2  \xBA");
    EXPECT_EQ(row_text(high, 1), std::string(Screen::columns, ' '));
}

TEST(PausePanel, ListsTheKeysOfAGameOrOfAReplay) {
    const std::vector<std::string> game = PausePanel(false).lines(PanelSound::on);
    EXPECT_EQ(game.front(), "Paused");
    EXPECT_NE(std::find(game.begin(), game.end(), "arrow keys  steer"), game.end());
    EXPECT_NE(std::find(game.begin(), game.end(), "p Esc       go on"), game.end());
    // The line names what the key will do, not the present state: with sound on it offers off.
    EXPECT_NE(std::find(game.begin(), game.end(), "m           sound off"), game.end());
    EXPECT_NE(std::find(game.begin(), game.end(), "q           quit"), game.end());
    EXPECT_EQ(std::find(game.begin(), game.end(), ", .         a step back, on"), game.end());

    const std::vector<std::string> replay = PausePanel(true).lines(PanelSound::none);
    EXPECT_EQ(std::find(replay.begin(), replay.end(), "arrow keys  steer"), replay.end());
    EXPECT_NE(std::find(replay.begin(), replay.end(), ", .         a step back, on"), replay.end());
    EXPECT_NE(std::find(replay.begin(), replay.end(), "left right  10 s back, on"), replay.end());
    EXPECT_NE(std::find(replay.begin(), replay.end(), "m           (no sound)"), replay.end());
    const std::vector<std::string> muted = PausePanel(true).lines(PanelSound::off);
    EXPECT_NE(std::find(muted.begin(), muted.end(), "m           sound on"), muted.end());
}

TEST(PausePanel, TellsWhatAKeyAsksFor) {
    struct Case {
        Key key;
        PauseAction game, replay;
        bool opens;  // the pause, in a game played
    };
    // In a game q and Esc open the pause as well as having an action in it, while m has an action
    // but opens nothing. Esc, the full stop and the comma are the keys here whose action differs
    // between a game and a replay.
    const Case cases[] = {
        {keys::printable('q'), PauseAction::quit, PauseAction::quit, true},
        {keys::printable('Q'), PauseAction::quit, PauseAction::quit, true},
        {keys::esc, PauseAction::go_on, PauseAction::none, true},
        {keys::printable('m'), PauseAction::sound, PauseAction::sound, false},
        {keys::printable('M'), PauseAction::sound, PauseAction::sound, false},
        {keys::printable('.'), PauseAction::none, PauseAction::step, false},
        {keys::printable(','), PauseAction::none, PauseAction::step_back, false},
        {keys::left, PauseAction::none, PauseAction::none, false},
        {keys::printable('3'), PauseAction::none, PauseAction::none, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PausePanel(false).action(c.key), c.game) << c.key.character;
        EXPECT_EQ(PausePanel(true).action(c.key), c.replay) << c.key.character;
        EXPECT_EQ(PausePanel(false).opens(c.key), c.opens) << c.key.character;
        EXPECT_FALSE(PausePanel(true).opens(c.key)) << c.key.character;
    }
}

}  // namespace
}  // namespace zumi

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/board/board.h"
#include "game/board/glyphs.h"
#include "game/state/game.h"
#include "game/screen/cp437.h"
#include "game/screen/screen.h"

namespace zumi {
namespace {

using Cell = std::pair<int, int>;  // screen row, column

// The columns are odd, the dot's own cell; the even cell to its left is drawn with it.
// TenPillsBlinkAndTheOtherDotsDoNot compares the whole set, so a missing pill and an extra one
// both fail.
const std::set<Cell> pill_cells = {{6, 3},   {6, 77},  {19, 3},  {2, 31},  {2, 51},
                                   {23, 31}, {23, 51}, {19, 77}, {12, 19}, {12, 61}};

// The cells the maze leaves blank: the house inside, its door and the player's start.
std::set<Cell> blank_cells() {
    // Rows 13 to 15 by x 17 to 22 give 18 cells, the door 2 and the start 1: the 21 that
    // LeavesExactly21EnterableBlanks expects. screen_column turns a maze x into a screen column; x
    // 19 lands on 39, midway between the dots at 37 and 41.
    std::set<Cell> cells;
    for (int row = 13; row <= 15; ++row)
        for (int x = 17; x <= 22; ++x) cells.insert({row, screen_column(x)});
    cells.insert({12, screen_column(19)});
    cells.insert({12, screen_column(20)});
    cells.insert({19, screen_column(19)});
    return cells;
}

// The screen as the speed question leaves it, then the banner on row 25, then the board.
Screen board_after_title(Display display) {
    // The question is written before the board because its rows 12 and 15 lie inside the maze,
    // where text that draw_board failed to cover would stay visible.
    const ColourMap map = build_colour_map(equipment_byte(display));
    Screen s;
    s.clear_screen();
    s.set_colours(map[14]);
    s.move_cursor(12, 29);
    s.write_text("Choose speed of game:  ");
    s.move_cursor(15, 24);
    s.write_text("1 = slow   2 = medium   3 = FAST!");
    s.set_colours(map[14], 0);
    s.move_cursor(25, 28);
    s.write_text("  Z U M I - D O X ");
    draw_board(s, map);
    return s;
}

// Googletest sets the parameter before it constructs the fixture, so s can be drawn in its
// initialiser. Each test starts from its own freshly drawn screen.
class Maze : public ::testing::TestWithParam<Display> {
protected:
    bool mono() const { return GetParam() == Display::mono; }
    // Entries 1 to 8 of the monochrome colour map are 7, so the maze's colour 4 becomes 7 there.
    int maze_attribute() const { return mono() ? 7 : 4; }
    Screen s = board_after_title(GetParam());
};

TEST_P(Maze, Has468DotsInOddColumnsOfTheCorridorRows) {
    int dots = 0;
    for (int row = 1; row <= 25; ++row)
        for (int c = 1; c <= 80; ++c) {
            // Pills carry the same glyph, so the total includes them. The scan also takes in the
            // border, row 25 and the even columns, so a stray dot is both counted and reported.
            if (s.cell_glyph(row, c) != glyph::dot) continue;
            ++dots;
            EXPECT_TRUE(row >= 2 && row <= 23 && c % 2 == 1) << "dot at " << row << "," << c;
        }
    EXPECT_EQ(dots, total_dots);
}

TEST_P(Maze, TenPillsBlinkAndTheOtherDotsDoNot) {
    std::set<Cell> blinking;
    for (int row = 2; row <= 23; ++row)
        for (int c = 1; c <= 79; c += 2) {
            if (s.cell_glyph(row, c) != glyph::dot) continue;
            const int attribute = s.cell_attribute(row, c);
            // Ordinary dots have attribute 4 or 7, so anything above 7 is taken for a pill. 138 is
            // the blink bit, 128, plus colour 10, and is the same on both displays.
            if (attribute > 7) {
                blinking.insert({row, c});
                EXPECT_EQ(attribute, 138);
            } else {
                EXPECT_EQ(attribute, maze_attribute()) << "dot at " << row << "," << c;
            }
        }
    EXPECT_EQ(blinking, pill_cells);
    for (const auto& [row, c] : pill_cells) {
        // The even column left of a pill is written with it.
        EXPECT_EQ(s.cell_glyph(row, c - 1), 32) << row << "," << c - 1;
        EXPECT_EQ(s.cell_attribute(row, c - 1), 138) << row << "," << c - 1;
    }
}

TEST_P(Maze, LeavesExactly21EnterableBlanks) {
    std::set<Cell> blanks;
    for (int row = 2; row <= 23; ++row)
        for (int c = 1; c <= 79; c += 2)
            if (s.cell_glyph(row, c) == 32) blanks.insert({row, c});
    EXPECT_EQ(blanks, blank_cells());
    // The question wrote over the house on rows 12 and 15 in attribute 14 or 15, so this also
    // shows that its blanks were really drawn and not just skipped.
    for (const auto& [row, c] : blank_cells()) EXPECT_EQ(s.cell_attribute(row, c), maze_attribute());
}

TEST_P(Maze, TunnelMouthsOnRow12AndTheDotsBesideThem) {
    struct Case {
        int x, glyph;
    };
    for (const Case c : {Case{0, 196}, Case{1, 196}, Case{38, 196}, Case{39, 196}, Case{2, 249},
                         Case{37, 249}}) {
        EXPECT_EQ(s.cell_glyph(12, screen_column(c.x)), c.glyph) << "x " << c.x;
    }
    EXPECT_EQ(s.cell_glyph(12, 2), 196);  // the mouths are drawn solid, columns 1 to 3
    EXPECT_EQ(s.cell_glyph(12, 78), 196);
    // 80 - c mirrors the left wall on the right: columns 1 to 9 pair with 79 down to 71.
    for (int c = 1; c <= 9; ++c) {
        EXPECT_EQ(s.cell_glyph(11, c), 223);
        EXPECT_EQ(s.cell_glyph(13, c), 220);
        EXPECT_EQ(s.cell_glyph(11, 80 - c), 223);
        EXPECT_EQ(s.cell_glyph(13, 80 - c), 220);
    }
}

TEST_P(Maze, BorderRowsAndTheHouse) {
    // Turning the glyph codes into UTF-8 lets the expected rows below be read as pictures.
    const auto text = [&](int row, int first, int last) {
        std::string utf8;
        for (int c = first; c <= last; ++c) utf8 += cp437_utf8(s.cell_glyph(row, c));
        return utf8;
    };
    std::string top, bottom;
    for (int i = 0; i < 79; ++i) top += "▄", bottom += "▀";
    EXPECT_EQ(text(1, 1, 79), top);
    EXPECT_EQ(text(24, 1, 79), bottom);
    EXPECT_EQ(text(12, 33, 47), "╔════     ════╗");
    for (int row = 13; row <= 15; ++row) EXPECT_EQ(text(row, 33, 47), "║             ║");
    EXPECT_EQ(text(16, 33, 47), "╚═════════════╝");
    EXPECT_EQ(text(19, 37, 41), "∙   ∙");  // the player's start cell between two dots
}

TEST_P(Maze, DrawsOnlyTheGameGlyphsInTheMazeColourOverThePrompt) {
    const std::set<int> vocabulary = {220, 223, 219, 186, 205, 201, 187, 200, 188, 203, 202, 196, 249, 32};
    for (int row = 1; row <= 24; ++row)
        for (int c = 1; c <= 79; ++c) {
            EXPECT_TRUE(vocabulary.count(s.cell_glyph(row, c))) << row << "," << c;
            // A pill takes two cells, so a cell is exempt if it or its right neighbour is listed:
            // (6,2) is skipped because of (6,3).
            const bool pill = pill_cells.count({row, c}) || pill_cells.count({row, c + 1});
            if (!pill) {
                ASSERT_EQ(s.cell_attribute(row, c), maze_attribute()) << row << "," << c;
            }
        }
    // Nothing of the speed question shows through.
    const Screen clean = [&] {
        // The vocabulary test above cannot notice a leftover space, as 32 is allowed. Comparing
        // with a board drawn on an unused screen does.
        Screen t;
        draw_board(t, build_colour_map(equipment_byte(GetParam())));
        return t;
    }();
    for (int row = 1; row <= 24; ++row)
        for (int c = 1; c <= 79; ++c) ASSERT_EQ(s.cell_glyph(row, c), clean.cell_glyph(row, c)) << row << "," << c;
}

TEST_P(Maze, LeavesTheStatusColoursInForce) {
    EXPECT_EQ(s.attribute(), mono() ? 15 : 9);
    EXPECT_FALSE(s.intense_backgrounds());
    EXPECT_EQ(s.cursor_row(), 12);  // right after the last pill
    EXPECT_EQ(s.cursor_column(), 62);
}

INSTANTIATE_TEST_SUITE_P(DisplayKinds, Maze, ::testing::Values(Display::colour, Display::mono),
                         [](const auto& kind) { return kind.param == Display::mono ? "mono" : "colour"; });

TEST(MazeDrawing, NeverWritesColumn80NorRow25) {
    Screen s;
    // Attribute 16 + 14 marks the untouched cells. The colours change to 7 on 0 before the
    // drawing, so a cell that draw_board writes in the colours it finds does not pass for an
    // untouched one.
    s.set_colours(14, 1);
    s.clear_screen();
    s.move_cursor(25, 1);
    s.write_formatted("&", std::string(79, 'q'));
    s.set_colours(7, 0);
    draw_board(s, build_colour_map(equipment_byte(Display::colour)));
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(s.cell_glyph(row, 80), 32) << "row " << row;
        EXPECT_EQ(s.cell_attribute(row, 80), 16 + 14) << "row " << row;
    }
    for (int c = 1; c <= 79; ++c) ASSERT_EQ(s.cell_glyph(25, c), 'q');
}

}  // namespace
}  // namespace zumi

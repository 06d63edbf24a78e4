// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/board/board.h"
#include "game/state/game.h"
#include "game/screen/cp437.h"
#include "game/screen/screen.h"

namespace zumi {
namespace {

const std::string banner = "  Z U M I - D O X         (C) 2026 ZUMI-DOX team.";  // columns 28 to 76

// Row 25 in the pictures of its glyphs, columns first..last.
std::string row25(const Screen& s, int first = 1, int last = 80) {
    std::string utf8;
    for (int c = first; c <= last; ++c) utf8 += cp437_utf8(s.cell_glyph(25, c));
    return utf8;
}

// Row 25 as a game starts, in the colours the board drawing leaves: map entry 9 on 0.
Screen status_at_start(Display display = Display::colour) {
    const ColourMap map = build_colour_map(equipment_byte(display));
    Screen s;
    s.move_cursor(25, 28);
    s.write_text(banner);
    s.set_colours(map[9], 0);
    write_status(s, 468, 3);
    return s;
}

TEST(StatusLine, AtTheStartOfAGame) {
    for (const Display display : {Display::colour, Display::mono}) {
        SCOPED_TRACE(display == Display::mono ? "mono" : "colour");
        const Screen s = status_at_start(display);
        EXPECT_EQ(row25(s, 1, 27), "dots 468      ☺☺☺          ");
        for (int c : {1, 4, 5, 9, 15, 17}) EXPECT_EQ(s.cell_attribute(25, c), display == Display::mono ? 15 : 9);
        EXPECT_EQ(s.cell_attribute(25, 10), 7);  // columns 10 to 14 are not written
        EXPECT_EQ(s.cursor_column(), 18);
    }
}

TEST(StatusLine, CountRewrittenInPlace) {
    struct Case {
        std::int16_t from, to;
        std::string_view columns_1_to_9;
    };
    for (const Case c : {Case{468, 467, "dots 467 "}, Case{100, 99, "dots 99  "}, Case{10, 9, "dots 9   "},
                         Case{1, 0, "dots 0   "}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Screen s = status_at_start();
        for (std::int16_t n = 467; n >= c.from; --n) write_dots(s, n);
        s.set_colours(7, 0);
        write_dots(s, c.to);
        EXPECT_EQ(row25(s, 1, 9), c.columns_1_to_9);
        EXPECT_EQ(s.cell_attribute(25, 5), 7);  // the count in the colours of the player just drawn
        EXPECT_EQ(s.cell_attribute(25, 1), 9);  // "dots" keeps those of the first write
        EXPECT_EQ(row25(s, 15, 17), "☺☺☺");
    }
}

TEST(StatusLine, LivesAfterADeathArePaddedUpToTheBanner) {
    struct Case {
        std::int16_t lives;
        std::string_view columns_15_to_28;
    };
    for (const Case c : {Case{2, "☺☺            "}, Case{1, "☺             "}}) {
        SCOPED_TRACE(c.lives);
        Screen s = status_at_start();
        if (c.lives == 1) write_lives_after_death(s, 2);
        s.set_colours(5, 0);
        write_lives_after_death(s, c.lives);
        EXPECT_EQ(row25(s, 15, 28), c.columns_15_to_28);
        for (int col = 15; col <= 28; ++col) EXPECT_EQ(s.cell_attribute(25, col), 5) << "column " << col;
        EXPECT_EQ(s.cursor_row(), 25);
        EXPECT_EQ(s.cursor_column(), 29);
        EXPECT_EQ(row25(s, 28, 76), row25(status_at_start(), 28, 76));  // the banner shows no change
        EXPECT_EQ(s.cell_attribute(25, 29), 7);
    }
}

TEST(StatusLine, LivesAfterAGhostIsEaten) {
    Screen s = status_at_start();
    s.set_colours(5, 0);
    write_lives_after_death(s, 2);
    s.set_colours(1, 0);
    write_lives(s, 3);
    EXPECT_EQ(row25(s, 15, 28), "☺☺☺           ");
    EXPECT_EQ(s.cursor_column(), 22);  // four blanks after the faces, nothing more
    for (int col = 15; col <= 21; ++col) EXPECT_EQ(s.cell_attribute(25, col), 1) << "column " << col;
    EXPECT_EQ(s.cell_attribute(25, 22), 5);
}

}  // namespace
}  // namespace zumi

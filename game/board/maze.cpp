// SPDX-License-Identifier: MIT
#include "game/board/board.h"

#include <array>
#include <iterator>
#include <string>

#include "game/board/glyphs.h"
#include "game/screen/colours.h"
#include "game/screen/cp437.h"
#include "game/screen/screen.h"

namespace zumi {

namespace {

// Maze rows 2 to 23 as drawn, columns 1 to 79.
constexpr const char* maze_rows[] = {
    "█ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ █",  // 2
    "█ ∙ ║ ∙ ╔══════ ∙ ║ ∙ ════════╦════ ∙ ║ ∙ ════╦════════ ∙ ║ ∙ ════════╗ ∙ ║ ∙ █",  // 3
    "█ ∙ ║ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ║ ∙ █",  // 4
    "█ ∙ ║ ∙ ║ ∙ ═══════════════ ∙ ║ ∙ ════╩════ ∙ ║ ∙ ═════════════════ ∙ ║ ∙ ║ ∙ █",  // 5
    "█ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ █",  // 6
    "█ ∙ ║ ∙ ═════════ ∙ ══════╗ ∙ ╔═══════╦═══════╦════ ∙ ╔════ ∙ ═════════ ∙ ║ ∙ █",  // 7
    "█ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ╔═╝ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ █",  // 8
    "█ ∙ ║ ∙ ║ ∙ ════════╗ ∙ ║ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ║ ∙ ╔════════ ∙ ║ ∙ ║ ∙ █",  // 9
    "█ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ║ ∙ ║ ∙ ║ ∙ ══╩═══════╩════ ∙ ║ ∙ ║ ∙ ║ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ █",  // 10
    "▀▀▀▀▀▀▀▀▀ ∙ ║ ∙ ║ ∙ ∙ ∙ ║ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ║ ∙ ∙ ∙ ║ ∙ ║ ∙ ▀▀▀▀▀▀▀▀▀",  // 11
    "─── ∙ ∙ ∙ ∙ ║ ∙ ║ ∙ ║ ∙ ║ ∙ ║ ∙ ╔════     ════╗ ∙ ║ ∙ ║ ∙ ║ ∙ ║ ∙ ║ ∙ ∙ ∙ ∙ ───",  // 12
    "▄▄▄▄▄▄▄▄▄ ∙ ║ ∙ ║ ∙ ║ ∙ ║ ∙ ∙ ∙ ║             ║ ∙ ∙ ∙ ║ ∙ ║ ∙ ║ ∙ ║ ∙ ▄▄▄▄▄▄▄▄▄",  // 13
    "█ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ║ ∙ ║ ∙ ║ ∙ ║             ║ ∙ ║ ∙ ║ ∙ ║ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ █",  // 14
    "█ ∙ ║ ∙ ║ ∙ ║ ∙ ∙ ∙ ║ ∙ ║ ∙ ║ ∙ ║             ║ ∙ ║ ∙ ║ ∙ ║ ∙ ∙ ∙ ║ ∙ ║ ∙ ║ ∙ █",  // 15
    "█ ∙ ║ ∙ ║ ∙ ╚════ ∙ ║ ∙ ║ ∙ ║ ∙ ╚═════════════╝ ∙ ║ ∙ ║ ∙ ║ ∙ ════╝ ∙ ║ ∙ ║ ∙ █",  // 16
    "█ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ █",  // 17
    "█ ∙ ║ ∙ ════════════╝ ∙ ╚═════════════════════════════╝ ∙ ╚════════════ ∙ ║ ∙ █",  // 18
    "█ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙   ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ █",  // 19
    "█ ∙ ║ ∙ ║ ∙ ═══════════════ ∙ ║ ∙ ════╦════ ∙ ║ ∙ ═════════════════ ∙ ║ ∙ ║ ∙ █",  // 20
    "█ ∙ ║ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ║ ∙ █",  // 21
    "█ ∙ ║ ∙ ╚══════ ∙ ║ ∙ ════════╩════ ∙ ║ ∙ ════╩════════ ∙ ║ ∙ ════════╝ ∙ ║ ∙ █",  // 22
    "█ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ║ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ ∙ █",  // 23
};

// A screen position, not a board one; the column is odd, as for every board cell, so column 3 is x
// 1.
struct Pill {
    int row, column;
};
// In drawing order.
constexpr Pill pills[] = {{6, 3},   {6, 77},  {19, 3}, {2, 31},  {2, 51},
                          {23, 31}, {23, 51}, {19, 77}, {12, 19}, {12, 61}};

constexpr int board_width = 79;
// An index into the colour map, not a colour to write. The same holds for status_colour, while
// pill_colour is passed on as it stands.
constexpr int wall_colour = colour::red;
constexpr int status_colour = colour::light_blue;  // the status line's first colours
constexpr int pill_colour = colour::blinking_green;
// The top border fills the lower half of row 1 and the bottom one the upper half of row 24, so
// both touch the maze rows between them.
constexpr int lower_half_block = 220, upper_half_block = 223;  // the top and bottom borders

}  // namespace

// Paints in layers: borders and rows in the wall colour, then the pills over them, and last it
// sets the colours for the status line. It writes to rows 1 to 24 only.
void draw_board(Screen& screen, const ColourMap& colours) {
    screen.set_colours(colours[wall_colour]);
    screen.move_cursor(24, 1);
    screen.write_formatted("&", repeat_glyph(board_width, upper_half_block));
    screen.move_cursor(1, 1);
    screen.write_text(repeat_glyph(board_width, lower_half_block));
    // Drawn at every round: the rows are turned into codes once.
    static const auto maze_codes = [] {
        // In the UTF-8 source a wall glyph such as █ takes three bytes. Converted, each column is
        // one byte, so index 0 is screen column 1.
        std::array<std::string, std::size(maze_rows)> codes;
        for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = cp437_from_utf8(maze_rows[i]);
        return codes;
    }();
    // The 22 maze rows fill screen rows 2 to 23, between the borders.
    int row = 2;
    for (const std::string& codes : maze_codes) {
        screen.move_cursor(row++, 1);
        screen.write_text(codes);
    }
    // The blinking attribute is what makes a pill: player_step tests it, since the glyph is that
    // of a plain dot.
    screen.set_colours(pill_colour, colour::black);
    // Each pill lies on a cell where the maze already has a dot, so the number of dots stays the
    // same. Drawn before the rows, the pills would be painted over.
    for (const Pill& p : pills) {
        // Starts one column early because a blank goes out before the dot: the pill at 6, 3 writes
        // columns 2 and 3.
        screen.move_cursor(p.row, p.column - 1);
        screen.write_text(concat(glyph_string(glyph::blank), glyph_string(glyph::dot)));
    }
    // write_status sets no colours of its own and relies on these.
    screen.set_colours(colours[status_colour], colour::black);
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/board/board.h"
#include "game/board/glyphs.h"
#include "game/screen/screen.h"

namespace zumi {

// Prints the dot count and the lives on row 25, in whatever colours the caller has set. The count
// follows the word "dots" from column 5, and the faces start at column 15.
void write_status(Screen& screen, std::int16_t dots_left, std::int16_t lives) {
    screen.move_cursor(25, 1);
    screen.write_text("dots");
    screen.write_number(dots_left);
    screen.move_cursor(25, 15);
    screen.write_text(repeat_glyph(lives, glyph::player));
}

void write_dots(Screen& screen, std::int16_t dots_left) {
    screen.move_cursor(25, 5);
    screen.write_number(dots_left);
}

void write_lives(Screen& screen, std::int16_t lives) {
    screen.move_cursor(25, 15);
    screen.write_text(repeat_glyph(lives, glyph::player));
    // Wipes faces left from a higher count: going from 3 lives to 2 leaves one behind.
    for (int i = 0; i < 4; ++i) screen.write_text(" ");
}

void write_lives_after_death(Screen& screen, std::int16_t lives) {
    write_lives(screen, lives);
    screen.write_text("");
    screen.next_zone();
}

}  // namespace zumi

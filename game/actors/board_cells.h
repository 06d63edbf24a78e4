// SPDX-License-Identifier: MIT
#pragma once
// Reading and writing board cells (row, x) on the screen, the only place the board lives.
#include <cstdint>

#include "game/actors/actors.h"
#include "game/board/glyphs.h"
#include "game/screen/screen.h"

namespace zumi {

inline int board_glyph(const Screen& screen, int row, int x) {
    return screen.cell_glyph(row, screen_column(x));
}

inline int board_attribute(const Screen& screen, int row, int x) {
    return screen.cell_attribute(row, screen_column(x));
}

// In the colours in force.
inline void write_board(Screen& screen, int row, int x, int code) {
    screen.move_cursor(row, screen_column(x));
    screen.write_text(glyph_string(code));
}

// The cell (row, x) as a move's target, with the glyph it shows.
inline Target target_at(const Screen& screen, int row, int x) {
    return Target{static_cast<std::int16_t>(row), static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(board_glyph(screen, row, x))};
}

// Counts that only fall are held at the floor rather than wrap to a positive value.
inline void count_down(std::int16_t& count) {
    if (count > INT16_MIN) --count;
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The 80 by 25 screen in a terminal of fewer rows: rows that carry nothing (one glyph repeated
// in one attribute: a blank row, a border of half blocks, its last column possibly blank) are
// left out, chosen anew at each frame, so that every row that holds anything is still seen.
#include <array>
#include <bitset>
#include <optional>

#include "game/screen/cell.h"
#include "game/screen/screen.h"

namespace zumi {

using ScreenCells = std::array<Cell, Screen::rows * Screen::columns>;

// The cells of a screen, row by row.
ScreenCells cells_of(const Screen& screen);

// Bit r - 1 for each row r left out.
using RowsLeftOut = std::bitset<Screen::rows>;

// The rows to leave out so that the screen fits in `rows` rows: none when there are 25 or
// more; row 1 first, then from the bottom up, among the rows that carry nothing; no answer
// when too few rows carry nothing.
std::optional<RowsLeftOut> rows_left_out(const ScreenCells& cells, int rows);

}  // namespace zumi

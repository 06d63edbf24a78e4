// SPDX-License-Identifier: MIT
#include "platform/view/fitted_rows.h"

#include <algorithm>

namespace zumi {

namespace {

// A blank on black: nothing shows there.
bool shows_nothing(const Cell& cell) {
    return (cell.glyph == ' ' || cell.glyph == 0 || cell.glyph == 255) && (cell.attribute & 0xF0) == 0;
}

// One cell repeated; the last column may instead show nothing (the game's rows, the maze's
// borders among them, are 79 columns wide).
bool carries_nothing(const ScreenCells& cells, int row) {
    const auto first = cells.begin() + (row - 1) * Screen::columns;
    const auto last = first + Screen::columns - 1;
    return std::all_of(first, last, [&](const Cell& cell) { return cell == *first; }) &&
           (*last == *first || shows_nothing(*last));
}

}  // namespace

ScreenCells cells_of(const Screen& screen) {
    ScreenCells cells;
    for (int r = 1; r <= Screen::rows; ++r)
        for (int c = 1; c <= Screen::columns; ++c)
            cells[static_cast<std::size_t>((r - 1) * Screen::columns + c - 1)] = screen.cell(r, c);
    return cells;
}

std::optional<RowsLeftOut> rows_left_out(const ScreenCells& cells, int rows) {
    RowsLeftOut out;
    int missing = std::max(0, Screen::rows - std::max(rows, 0));
    // Row 1, then 25, 24, ... 2: the edges first, so that the middle stays where it stands.
    for (int i = 0; i < Screen::rows && missing > 0; ++i) {
        const int row = i == 0 ? 1 : Screen::rows + 1 - i;
        if (!carries_nothing(cells, row)) continue;
        out.set(static_cast<std::size_t>(row - 1));
        --missing;
    }
    if (missing > 0) return std::nullopt;
    return out;
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/view/fitted_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zumi {
namespace {

// A screen from a row picture: '.' a blank on black, '#' a row of half blocks with a blank
// last column, '=' the same with its last column filled, 'x' a row that holds text, 'c' a row
// of blanks in mixed colours, 'b' blanks on blue, 'e' a half block in the last column only.
ScreenCells screen_of(const std::string& rows) {
    ScreenCells cells{};
    for (int r = 0; r < Screen::rows; ++r) {
        for (int c = 0; c < Screen::columns; ++c) {
            Cell& cell = cells[static_cast<std::size_t>(r * Screen::columns + c)];
            const bool last = c == Screen::columns - 1;
            switch (rows[static_cast<std::size_t>(r)]) {
                case '#': cell = last ? Cell{' ', 0x0A} : Cell{0xDC, 0x04}; break;
                case '=': cell = Cell{0xDC, 0x04}; break;
                case 'x': cell = c == 40 ? Cell{'A', 0x07} : Cell{}; break;
                case 'c': cell = Cell{' ', static_cast<std::uint8_t>(c % 2 == 0 ? 0x07 : 0x0E)}; break;
                case 'b': cell = Cell{' ', 0x17}; break;
                case 'e': cell = last ? Cell{0xDC, 0x04} : Cell{}; break;
                default: cell = Cell{}; break;
            }
        }
    }
    return cells;
}

// The rows left out, as their numbers.
std::vector<int> left_out(const std::string& rows, int terminal_rows) {
    const std::optional<RowsLeftOut> out = rows_left_out(screen_of(rows), terminal_rows);
    if (!out) return {-1};
    std::vector<int> numbers;
    for (int r = 1; r <= Screen::rows; ++r)
        if (out->test(static_cast<std::size_t>(r - 1))) numbers.push_back(r);
    return numbers;
}

TEST(RowsLeftOut, RowsThatCarryNothingGoFromTheEdgesAndEveryOtherRowStays) {
    struct Case {
        const char* what;
        std::string rows;  // rows 1 to 25
        int terminal_rows;
        std::vector<int> expected;  // {-1}: it does not fit
    };
    const Case cases[] = {
        {"a terminal of 25 rows leaves nothing out", "xxxxxxxxxxxxxxxxxxxxxxxxx", 25, {}},
        {"nor does a larger one", "xxxxxxxxxxxxxxxxxxxxxxxxx", 40, {}},
        {"the board at 24 rows: its top border", "#xxxxxxxxxxxxxxxxxxxxxx#x", 24, {1}},
        {"the board at 23 rows: both borders", "#xxxxxxxxxxxxxxxxxxxxxx#x", 23, {1, 24}},
        {"a border filled to the last column", "=xxxxxxxxxxxxxxxxxxxxxx=x", 23, {1, 24}},
        {"the title: row 1, then the bottom", "....x........x..........." , 23, {1, 25}},
        {"text on row 1 keeps it", "x...x........x..........x", 24, {24}},
        {"a blank bar after a win, low down", "xxxxxxxxxxxxxxxxxxxxxx#x.", 23, {23, 25}},
        {"blanks on blue are one attribute", "bxxxxxxxxxxxxxxxxxxxxxxxx", 24, {1}},
        {"blanks in mixed colours are not", "cxxxxxxxxxxxxxxxxxxxxxxxx", 24, {-1}},
        {"a glyph in the last column alone is something", "exxxxxxxxxxxxxxxxxxxxxxxx", 24, {-1}},
        {"one such row is too few for 23 rows", "#xxxxxxxxxxxxxxxxxxxxxxxx", 23, {-1}},
        {"no such row at all", "xxxxxxxxxxxxxxxxxxxxxxxxx", 24, {-1}},
    };
    for (const Case& c : cases) EXPECT_EQ(left_out(c.rows, c.terminal_rows), c.expected) << c.what;
}

}  // namespace
}  // namespace zumi

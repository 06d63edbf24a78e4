// SPDX-License-Identifier: MIT
#include "game/screen/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zumi {
namespace {

// Row `row` of the screen as text, columns first..last.
std::string row_text(const Screen& s, int row, int first = 1, int last = Screen::columns) {
    std::string text;
    for (int c = first; c <= last; ++c) text += static_cast<char>(s.cell_glyph(row, c));
    return text;
}

// Every row gets its own letter, so a scroll shows where each row went.
void letter_rows(Screen& s) {
    for (int row = 1; row <= Screen::rows; ++row) {
        s.move_cursor(row, 1);
        s.write_formatted("&", std::string(79, static_cast<char>('A' + row - 1)));
    }
}

void expect_cursor(const Screen& s, int row, int column) {
    EXPECT_EQ(s.cursor_row(), row);
    EXPECT_EQ(s.cursor_column(), column);
}

TEST(Screen, StartsBlankInAttribute7WithTheCursorHome) {
    const Screen s;
    for (int row = 1; row <= Screen::rows; ++row)
        for (int c = 1; c <= Screen::columns; ++c) {
            ASSERT_EQ(s.cell_glyph(row, c), 32);
            ASSERT_EQ(s.cell_attribute(row, c), 7);
        }
    expect_cursor(s, 1, 1);
    EXPECT_EQ(s.attribute(), 7);
}

TEST(Screen, NewLineScrollsRowsOneTo24FromRows24And25Only) {
    struct Case {
        int row;
        int cursor_row_after;
        bool scrolls;
    };
    for (const Case c : {Case{1, 2, false}, Case{23, 24, false}, Case{24, 24, true}, Case{25, 24, true}}) {
        SCOPED_TRACE("new_line on row " + std::to_string(c.row));
        Screen s;
        letter_rows(s);
        s.set_colours(3, 1);
        s.move_cursor(c.row, 40);
        s.new_line();
        expect_cursor(s, c.cursor_row_after, 1);
        if (!c.scrolls) {
            EXPECT_EQ(s.cell_glyph(1, 1), 'A');
            EXPECT_EQ(s.cell_glyph(24, 1), 'X');
            continue;
        }
        EXPECT_EQ(s.cell_glyph(1, 1), 'B');  // row 1 is lost
        EXPECT_EQ(s.cell_glyph(23, 79), 'X');
        for (int col = 1; col <= Screen::columns; ++col) {
            ASSERT_EQ(s.cell_glyph(24, col), 32);
            ASSERT_EQ(s.cell_attribute(24, col), 16 * 1 + 3);  // the colours in force
        }
        EXPECT_EQ(row_text(s, 25, 1, 79), std::string(79, 'Y'));  // row 25 never moves
        EXPECT_EQ(s.cell_attribute(25, 1), 7);
    }
}

TEST(Screen, GlyphInColumn80MovesTheCursorOnAtOnce) {
    struct Case {
        int row;
        int cursor_row_after;
        char row1_after;  // what row 1 holds afterwards: 'A' unless it scrolled
    };
    for (const Case c : {Case{10, 11, 'A'}, Case{24, 24, 'B'}, Case{25, 24, 'B'}}) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        Screen s;
        letter_rows(s);
        s.move_cursor(c.row, 80);
        s.write_text("z");
        expect_cursor(s, c.cursor_row_after, 1);
        EXPECT_EQ(s.cell_glyph(1, 1), c.row1_after);
    }
}

TEST(Screen, A79GlyphTextAtRow24EndsInColumn80WithoutScrolling) {
    Screen s;
    letter_rows(s);
    s.move_cursor(24, 1);
    s.write_text(std::string(79, '#'));
    expect_cursor(s, 24, 80);
    EXPECT_EQ(s.cell_glyph(1, 1), 'A');
    EXPECT_EQ(row_text(s, 24, 1, 79), std::string(79, '#'));
}

TEST(Screen, FitRuleStartsALongItemOnANewLine) {
    struct Case {
        std::string_view name;
        int column;
        std::size_t length;
        bool formatted;  // write_formatted "&": no fit rule
        int first_row, first_column;  // where the first glyph lands
        int cursor_row, cursor_column;
    };
    const Case cases[] = {
        {"fills the row exactly", 70, 11, false, 5, 70, 6, 1},
        {"one too long", 70, 12, false, 6, 1, 6, 13},
        {"from column 1 it never moves down first", 1, 80, false, 5, 1, 6, 1},
        {"longer than a row wraps", 1, 85, false, 5, 1, 6, 6},
        {"formatted text ignores the rule", 70, 12, true, 5, 70, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Screen s;
        s.move_cursor(5, c.column);
        const std::string text(c.length, '*');
        if (c.formatted)
            s.write_formatted("&", text);
        else
            s.write_text(text);
        EXPECT_EQ(s.cell_glyph(c.first_row, c.first_column), '*');
        if (c.first_row != 5) {
            EXPECT_EQ(s.cell_glyph(5, c.column), 32);
        }
        expect_cursor(s, c.cursor_row, c.cursor_column);
    }
}

TEST(Screen, NumberLayoutIsSignDigitsAndATrailingBlank) {
    struct Case {
        std::int16_t value;
        std::string_view cells;
    };
    for (const Case c : {Case{468, " 468 "}, Case{100, " 100 "}, Case{99, " 99 "}, Case{9, " 9 "},
                         Case{0, " 0 "}, Case{-7, "-7 "}, Case{-32768, "-32768 "},
                         Case{32767, " 32767 "}}) {
        SCOPED_TRACE(c.value);
        Screen s;
        s.move_cursor(25, 5);
        s.write_text("|||||||||");
        s.move_cursor(25, 5);
        s.write_number(c.value);
        EXPECT_EQ(row_text(s, 25, 5, 4 + static_cast<int>(c.cells.size())), c.cells);
        EXPECT_EQ(s.cell_glyph(25, 5 + static_cast<int>(c.cells.size())), '|');
        expect_cursor(s, 25, 5 + static_cast<int>(c.cells.size()));
    }
}

TEST(Screen, FitRuleCountsTheNumbersTrailingBlank) {
    Screen s;
    s.move_cursor(3, 77);  // four cells left: " 468" would fit, " 468 " does not
    s.write_number(468);
    EXPECT_EQ(row_text(s, 4, 1, 5), " 468 ");
    EXPECT_EQ(s.cell_glyph(3, 77), 32);
    expect_cursor(s, 4, 6);

    s.move_cursor(3, 77);
    s.write_number(99);  // exactly four cells: fits, and the last one moves the cursor on
    EXPECT_EQ(row_text(s, 3, 77, 80), " 99 ");
    expect_cursor(s, 4, 1);
}

TEST(Screen, ShorterNumberOverALongerOneLeavesNoStaleDigit) {
    struct Case {
        std::int16_t longer, shorter;
        std::string_view row;  // columns 5 to 9
    };
    for (const Case c : {Case{100, 99, " 99  "}, Case{10, 9, " 9  |"}, Case{468, 467, " 467 "}}) {
        SCOPED_TRACE(std::to_string(c.longer) + " -> " + std::to_string(c.shorter));
        Screen s;
        s.move_cursor(25, 1);
        s.write_text("dots|||||");
        s.move_cursor(25, 5);
        s.write_number(c.longer);
        s.move_cursor(25, 5);
        s.write_number(c.shorter);
        EXPECT_EQ(row_text(s, 25, 5, 9), c.row);
    }
}

TEST(Screen, NextZonePadsToTheNextZoneOrMakesANewLine) {
    struct Case {
        int column;
        int blanks_to;  // last column padded, 0 for none
        int cursor_row, cursor_column;
    };
    const Case cases[] = {
        {20, 28, 7, 29}, {21, 28, 7, 29}, {1, 14, 7, 15},  {15, 28, 7, 29},  // a zone start: a whole zone
        {43, 56, 7, 57}, {56, 56, 7, 57}, {57, 0, 8, 1},   {70, 0, 8, 1},    {80, 0, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from column " + std::to_string(c.column));
        Screen s;
        s.move_cursor(7, 1);
        s.write_formatted("&", std::string(80, 'x'));
        s.set_colours(5, 0);
        s.move_cursor(7, c.column);
        s.next_zone();
        expect_cursor(s, c.cursor_row, c.cursor_column);
        for (int col = 1; col <= Screen::columns; ++col) {
            const bool padded = c.blanks_to != 0 && col >= c.column && col <= c.blanks_to;
            ASSERT_EQ(s.cell_glyph(7, col), padded ? 32 : 'x') << "column " << col;
            ASSERT_EQ(s.cell_attribute(7, col), padded ? 5 : 7) << "column " << col;
        }
    }
}

TEST(Screen, EmptyTextChangesNothingAndNextZonePadsFromTheCursor) {
    for (const int column : {1, 21, 80}) {
        SCOPED_TRACE(column);
        Screen s;
        letter_rows(s);
        s.move_cursor(24, column);
        const std::uint64_t before = s.hash();
        s.write_text("");
        EXPECT_EQ(s.hash(), before);
        expect_cursor(s, 24, column);
    }
    Screen s;
    s.move_cursor(25, 21);
    s.write_text("");
    s.next_zone();
    expect_cursor(s, 25, 29);
}

TEST(Screen, AttributeByteFromTheColours) {
    struct Case {
        int foreground, background;
        int attribute;
    };
    for (const Case c : {Case{26, 0, 138}, Case{7, 0, 7}, Case{4, 0, 4}, Case{26, 12, 202},
                         Case{15, 7, 127}, Case{16, 0, 128}, Case{31, 15, 255}, Case{0, 8, 0}}) {
        SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
        Screen s;
        s.set_colours(c.foreground, c.background);
        s.move_cursor(9, 9);
        s.write_text("o");
        EXPECT_EQ(s.cell_attribute(9, 9), c.attribute);
        EXPECT_EQ(s.cell_glyph(9, 9), 'o');
    }
}

TEST(Screen, OmittedBackgroundKeepsTheLastOne) {
    Screen s;
    s.set_colours(7, 3);
    s.set_colours(10);
    EXPECT_EQ(s.attribute(), 3 * 16 + 10);
    s.set_colours(26);
    EXPECT_EQ(s.attribute(), 128 + 3 * 16 + 10);
}

TEST(Screen, IntenseBackgroundIsAskedForWhileABackgroundOf8OrMoreIsInForce) {
    Screen s;
    EXPECT_FALSE(s.intense_backgrounds());
    for (int background = 0; background <= 15; ++background) {
        s.set_colours(26, background);
        EXPECT_EQ(s.intense_backgrounds(), background >= 8) << background;
    }
    s.set_colours(26, 12);
    s.set_colours(12);  // background omitted: still 12
    EXPECT_TRUE(s.intense_backgrounds());
    s.set_colours(12, 0);
    EXPECT_FALSE(s.intense_backgrounds());
}

TEST(Screen, ClearScreenBlanksEveryCellInTheCurrentAttribute) {
    Screen s;
    letter_rows(s);
    s.move_cursor(17, 33);
    s.set_colours(10);
    s.clear_screen();
    for (int row = 1; row <= Screen::rows; ++row)
        for (int c = 1; c <= Screen::columns; ++c) {
            ASSERT_EQ(s.cell_glyph(row, c), 32);
            ASSERT_EQ(s.cell_attribute(row, c), 10);
        }
    expect_cursor(s, 1, 1);
}

TEST(Screen, ReadingACellLeavesTheCursorAlone) {
    Screen s;
    s.move_cursor(25, 80);
    EXPECT_EQ(s.cell_glyph(1, 1), 32);
    EXPECT_EQ(s.cell_attribute(12, 40), 7);
    expect_cursor(s, 25, 80);
}

// FNV-1a, 64 bits, over any bytes.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const unsigned char b : bytes) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Glyph, attribute of every cell, row by row.
std::string cell_bytes(const Screen& s) {
    std::string bytes;
    for (int row = 1; row <= Screen::rows; ++row)
        for (int c = 1; c <= Screen::columns; ++c) {
            bytes += static_cast<char>(s.cell_glyph(row, c));
            bytes += static_cast<char>(s.cell_attribute(row, c));
        }
    return bytes;
}

TEST(Screen, HashIsFnv1aOverGlyphThenAttributeOfEveryCell) {
    // The published FNV-1a vectors, so the reference itself is right.
    ASSERT_EQ(fnv1a(""), 0xcbf29ce484222325ULL);
    ASSERT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cULL);

    const Screen blank;
    std::string bytes;
    for (int i = 0; i < Screen::rows * Screen::columns; ++i) bytes += "\x20\x07";
    EXPECT_EQ(blank.hash(), fnv1a(bytes));

    Screen s;
    s.set_colours(26, 0);
    s.move_cursor(25, 80);
    s.write_text(glyph_string(249));
    EXPECT_EQ(s.hash(), fnv1a(cell_bytes(s)));
    EXPECT_NE(s.hash(), blank.hash());

    // Glyph comes before attribute: a cell holding 7 in attribute 32 hashes otherwise.
    Screen swapped;
    swapped.set_colours(0, 2);  // attribute 32
    swapped.write_text("\x07");
    Screen plain;
    plain.write_text(" ");
    EXPECT_NE(swapped.hash(), plain.hash());
    EXPECT_EQ(swapped.hash(), fnv1a(cell_bytes(swapped)));
}

TEST(Screen, HashFollowsEveryChangeBetweenAsks) {
    // The hash keeps what it worked out for rows that did not change since it was last asked
    // for: after each change it must still be the hash of all the cells as they are.
    struct Change {
        const char* what;
        void (*make)(Screen&);
    };
    const Change changes[] = {
        {"a glyph in the last row", [](Screen& s) { s.move_cursor(25, 80); s.write_text("x"); }},
        {"a glyph in the first row", [](Screen& s) { s.move_cursor(1, 1); s.write_text("y"); }},
        {"the same glyph again", [](Screen& s) { s.move_cursor(1, 1); s.write_text("y"); }},
        {"only the attribute", [](Screen& s) { s.set_colours(14, 1); s.move_cursor(1, 1); s.write_text("y"); }},
        {"a low row, then a higher one", [](Screen& s) {
             s.move_cursor(20, 3); s.write_text("low");
             s.move_cursor(5, 70); s.write_text("high");
         }},
        {"a text running on into the next row", [](Screen& s) { s.move_cursor(12, 78); s.write_text("wrap"); }},
        {"a scroll of rows 1 to 24", [](Screen& s) { s.move_cursor(24, 1); s.write_text("z"); s.new_line(); }},
        {"a cleared screen", [](Screen& s) { s.set_colours(2, 3); s.clear_screen(); }},
        {"a cell right after the clear", [](Screen& s) { s.move_cursor(25, 1); s.write_text("!"); }},
    };
    Screen s;
    s.hash();
    for (const Change& c : changes) {
        const Screen before = s;
        c.make(s);
        EXPECT_EQ(s.hash(), fnv1a(cell_bytes(s))) << c.what;
        // A copy keeps its own hash, whatever becomes of the screen it was copied from.
        EXPECT_EQ(before.hash(), fnv1a(cell_bytes(before))) << c.what;
    }
}

TEST(CellHash, IsPlainFnv1aAfterEveryStepOfLongRandomChanges) {
    // The hash keeps tables for the runs of cells the screen holds and for some it held before,
    // as many as it has room for. These screens make them be made, forgotten while the screen
    // still holds others, and made again. Each is hashed at every step, and again with the
    // hashes asked for later and worked out in batches.
    struct Case {
        const char* what;
        int kinds;     // how many different cells there are to write
        int per_step;  // cells written between two hashes
        int from, to;  // the cells the writes fall on
        int steps;
    };
    constexpr int last = CellHash::cells - 1;
    const Case cases[] = {
        {"a few cells moving about a board", 6, 2, 0, last, 3000},
        {"changes all over, few kinds", 4, 8, 0, last, 1500},
        {"the first cell changed back and forth", 2, 1, 0, 0, 600},
        {"the last cell alone", 3, 1, last, last, 300},
        {"so many kinds that the run tables fill up", 1 << 16, 6, 0, last, 1500},
        {"no change at all between hashes", 5, 0, 0, last, 50},
        {"every cell all zero bits, as memory starts out", 1, 3, 0, last, 20},
        {"changes in the last rows only, some steps none", 3, 1, last - 300, last, 1500},
        // Then the screens waiting hold more runs than there are tables for.
        {"a new screen of new runs at every step", 1 << 16, 2 * CellHash::cells, 0, last, 30},
    };
    for (const bool in_batches : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (in_batches ? ", in batches" : "");
            std::mt19937 random(20261220);
            const auto any_cell = [&] {
                const auto k = static_cast<unsigned>(std::uniform_int_distribution<>(0, c.kinds - 1)(random));
                return Cell{static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(k >> 8 ^ k * 11)};
            };
            const auto one_in = [&](int n) { return std::uniform_int_distribution<>(1, n)(random) == 1; };
            std::array<Cell, CellHash::cells> cells;
            for (Cell& cell : cells) cell = any_cell();
            const auto plain = [&] {
                std::string bytes;
                for (const Cell& cell : cells) bytes += {static_cast<char>(cell.glyph), static_cast<char>(cell.attribute)};
                return fnv1a(bytes);
            };
            CellHash hash;
            std::vector<std::uint64_t> asked;  // the plain hashes of those waiting
            const auto check_waiting = [&](std::span<const std::uint64_t> worked_out, int step) {
                ASSERT_EQ(std::vector(worked_out.begin(), worked_out.end()), asked) << what << ", step " << step;
                asked.clear();
            };
            for (int step = 0; step < c.steps; ++step) {
                // Steps with no change, in a run of several, as between ghosts that stand still.
                const int writes = in_batches && one_in(4) ? 0 : c.per_step;
                for (int i = 0; i < writes; ++i) {
                    const int at = std::uniform_int_distribution<>(c.from, c.to)(random);
                    cells[static_cast<std::size_t>(at)] = any_cell();
                    hash.changed(at);
                }
                if (step == c.steps / 2) {
                    // A copy made with changes still to take in takes them in by itself, and
                    // works out what waited as the screen it was copied from would.
                    const CellHash copy = hash;
                    EXPECT_EQ(copy.of(cells), plain()) << what;
                    if (in_batches) {
                        const std::span<const std::uint64_t> theirs = copy.work_out();
                        EXPECT_EQ(std::vector(theirs.begin(), theirs.end()), asked) << what;
                    }
                }
                if (!in_batches) {
                    ASSERT_EQ(hash.of(cells), plain()) << what << ", step " << step;
                    continue;
                }
                if (hash.waiting() == CellHash::batch) check_waiting(hash.work_out(), step);
                if (one_in(9)) {
                    // Asked for at once while others wait: it is right, and theirs stay right.
                    ASSERT_EQ(hash.of(cells), plain()) << what << ", step " << step;
                    continue;
                }
                EXPECT_EQ(hash.later(cells), asked.size()) << what;
                asked.push_back(plain());
                if (one_in(6)) check_waiting(hash.work_out(), step);
            }
            if (in_batches) check_waiting(hash.work_out(), c.steps);
        }
    }
}

TEST(TextBuilders, BuildTheTextsTheGameWrites) {
    EXPECT_EQ(glyph_string(249), "\xF9");
    EXPECT_EQ(glyph_string(0), std::string(1, '\0'));
    EXPECT_EQ(repeat_glyph(3, 1), "\x01\x01\x01");
    EXPECT_EQ(repeat_glyph(79, 223), std::string(79, '\xDF'));
    EXPECT_EQ(repeat_first(12, " x"), std::string(12, ' '));
    EXPECT_EQ(repeat_first(13, "\xCD\xBB"), std::string(13, '\xCD'));
    EXPECT_EQ(concat(" ", glyph_string(249)), " \xF9");
    EXPECT_EQ(concat("", ""), "");
}

}  // namespace
}  // namespace zumi

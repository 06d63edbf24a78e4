// SPDX-License-Identifier: MIT
#include "game/screen/screen.h"

#include <stdexcept>

namespace zumi {

namespace {
// Keeps the text screen's cells, cursor and colours. Text is first fitted to the line, then put
// glyph by glyph at the cursor, which wraps and scrolls rows 1 to 24. Cell writes go through
// set_cell, which counts real changes and marks them for the hash, so hash() needs to walk again
// only from the first change. Rows and columns count from 1, and a bad position or colour throws
// std::out_of_range.
void require(bool ok, const char* what) {
    if (!ok) throw std::out_of_range(what);
}
}  // namespace

int Screen::index(int row, int column) {
    require(row >= 1 && row <= rows && column >= 1 && column <= columns, "cell outside the screen");
    return (row - 1) * columns + (column - 1);
}

void Screen::set_cell(int at, Cell cell) {
    Cell& old = cells_[static_cast<std::size_t>(at)];
    // Rewriting a cell with what it holds counts as no change and leaves the hash's work alone.
    if (old.glyph == cell.glyph && old.attribute == cell.attribute) return;
    old = cell;
    ++changes_;
    hash_.changed(at);
}

void Screen::restore(const Look& look) {
    for (int at = 0; at < rows * columns; ++at) set_cell(at, look.cells[static_cast<std::size_t>(at)]);
    row_ = look.row;
    column_ = look.column;
    background_ = look.background;
    attribute_ = look.attribute;
}

void Screen::clear_screen() {
    for (int at = 0; at < rows * columns; ++at) set_cell(at, Cell{32, attribute_});
    row_ = 1;
    column_ = 1;
}

void Screen::move_cursor(int row, int column) {
    // Called only for its range check, which throws before the cursor has moved.
    index(row, column);
    row_ = row;
    column_ = column;
}

void Screen::set_colours(int foreground) { set_colours(foreground, background_); }

void Screen::set_colours(int foreground, int background) {
    require(foreground >= 0 && foreground <= 31, "foreground outside 0..31");
    require(background >= 0 && background <= 15, "background outside 0..15");
    background_ = background;
    // Foreground 26 on background 1 gives 128 + 16 + 10 = 154. Backgrounds 8 to 15 look like 0 to
    // 7 here, though background_ keeps the number given.
    attribute_ = static_cast<std::uint8_t>((foreground >= 16 ? 128 : 0) + 16 * (background & 7) +
                                           (foreground & 15));
}

void Screen::put_glyph(std::uint8_t glyph) {
    set_cell(index(row_, column_), Cell{glyph, attribute_});
    // Wraps as soon as the last column is filled, so the cursor is always on a real cell; filling
    // the end of row 24 or 25 scrolls at once.
    if (++column_ > columns) new_line();
}

void Screen::fit(std::size_t length) {
    // A text too long for any line still starts at column 1 and is broken by put_glyph.
    if (column_ != 1 && length > static_cast<std::size_t>(columns + 1 - column_)) new_line();
}

void Screen::write_text(std::string_view text) {
    fit(text.size());
    write_formatted("&", text);
}

void Screen::write_formatted(std::string_view format, std::string_view text) {
    require(format == "&", "unknown format");
    for (char c : text) put_glyph(static_cast<std::uint8_t>(c));
}

void Screen::write_number(std::int16_t value) {
    // A blank stands in for the sign: 5 becomes " 5 " and -5 becomes "-5 ". Built whole, so that
    // the number is not split across lines.
    std::string layout = value < 0 ? "-" : " ";
    // Negated as an int, since 32768 does not fit in 16 bits.
    layout += std::to_string(value < 0 ? -static_cast<int>(value) : static_cast<int>(value));
    layout += ' ';
    write_text(layout);
}

void Screen::next_zone() {
    constexpr int zone = 14;
    if (column_ >= 57) {
        new_line();
        return;
    }
    // Zones start at columns 1, 15, 29, 43 and 57. From 15 this gives 29: a cursor already on a
    // start passes over a whole zone, blanking it.
    const int next = ((column_ - 1) / zone + 1) * zone + 1;
    while (column_ < next) put_glyph(32);
}

void Screen::new_line() {
    column_ = 1;
    // From row 24 or 25 the screen scrolls instead, and the cursor ends on row 24 either way.
    if (row_ <= 23) {
        ++row_;
        return;
    }
    // Row 25 never moves: only rows 1 to 24 scroll.
    for (int r = 1; r < 24; ++r)
        for (int c = 1; c <= columns; ++c) set_cell(index(r, c), cells_[index(r + 1, c)]);
    for (int c = 1; c <= columns; ++c) set_cell(index(24, c), Cell{32, attribute_});
    row_ = 24;
}

std::string Screen::row_glyphs(int row) const {
    std::string glyphs;
    for (int c = 1; c <= columns; ++c) glyphs += static_cast<char>(cell(row, c).glyph);
    return glyphs;
}

std::uint8_t Screen::cell_glyph(int row, int column) const { return cell(row, column).glyph; }

std::uint8_t Screen::cell_attribute(int row, int column) const {
    return cell(row, column).attribute;
}

std::uint64_t Screen::hash() const { return hash_.of(cells_); }

std::string glyph_string(int code) {
    require(code >= 0 && code <= 255, "glyph code outside 0..255");
    // The explicit length keeps code 0 as a character of the string.
    return std::string(1, static_cast<char>(code));
}

std::string repeat_glyph(int count, int code) {
    require(count >= 0, "negative count");
    return std::string(static_cast<std::size_t>(count), glyph_string(code)[0]);
}

std::string repeat_first(int count, std::string_view text) {
    require(!text.empty(), "repeat of an empty text");
    return std::string(static_cast<std::size_t>(count), text[0]);
}

std::string concat(std::string_view a, std::string_view b) {
    std::string s(a);
    s += b;
    return s;
}

}  // namespace zumi

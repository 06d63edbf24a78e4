// SPDX-License-Identifier: MIT
#pragma once
// The 25 by 80 text console: the one owner of the cells. The game writes glyphs in the current
// colours and reads cells back; the board lives here and nowhere else.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/screen/cell.h"
#include "game/screen/cell_hash.h"

namespace zumi {

class Screen {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    void clear_screen();
    void move_cursor(int row, int column);
    void set_colours(int foreground);
    void set_colours(int foreground, int background);
    void write_text(std::string_view text);
    void write_number(std::int16_t value);
    void next_zone();
    void new_line();
    // Only the format "&" exists: the text as it stands, without the fit rule.
    void write_formatted(std::string_view format, std::string_view text);

    std::uint8_t cell_glyph(int row, int column) const;
    std::uint8_t cell_attribute(int row, int column) const;

    const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
    // Every cell, row by row.
    const std::array<Cell, rows * columns>& cells() const { return cells_; }
    // How many times a cell has changed: a watcher that saw this count has seen every change.
    std::uint64_t changes() const { return changes_; }
    // The 80 glyph codes of a row.
    std::string row_glyphs(int row) const;
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    std::uint8_t attribute() const { return attribute_; }
    // True while a background of 8 to 15 asks for intense backgrounds.
    bool intense_backgrounds() const { return background_ >= 8; }

    // 64-bit FNV-1a over glyph, attribute of every cell, row by row.
    std::uint64_t hash() const;
    // The same, worked out later with others, which is faster than one by one: its place among
    // those waiting. At most CellHash::batch wait.
    std::size_t hash_later() const { return hash_.later(cells_); }
    std::size_t hashes_waiting() const { return hash_.waiting(); }
    // The hashes asked for with hash_later(), in the order asked; none waits after.
    std::span<const std::uint64_t> work_out_hashes() const { return hash_.work_out(); }

    // What the screen shows and writes with: all a snapshot of it needs.
    struct Look {
        std::array<Cell, rows * columns> cells{};
        int row = 1, column = 1, background = 0;
        std::uint8_t attribute = 7;
        bool operator==(const Look&) const = default;
    };
    Look look() const { return {cells_, row_, column_, background_, attribute_}; }
    // Each cell that differs is written, as any change is: the hash and watchers keep up.
    void restore(const Look& look);

private:
    static int index(int row, int column);
    void put_glyph(std::uint8_t glyph);
    void fit(std::size_t length);
    // Every cell write goes through here, so that the hash knows what it must redo.
    void set_cell(int at, Cell cell);

    std::array<Cell, rows * columns> cells_{};
    CellHash hash_;
    std::uint64_t changes_ = 0;
    int row_ = 1;
    int column_ = 1;
    int background_ = 0;
    std::uint8_t attribute_ = 7;
};

// Text builders.
std::string glyph_string(int code);
std::string repeat_glyph(int count, int code);
std::string repeat_first(int count, std::string_view text);
std::string concat(std::string_view a, std::string_view b);

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The screen's hash, 64-bit FNV-1a over glyph, attribute of every cell, worked out again only
// where it must be: it is asked for after every step of every actor, and a step changes a
// cell or two.
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "game/screen/cell.h"

namespace zumi {

class CellHash {
public:
    static constexpr int cells = 25 * 80;

    // The cell at `at` (0 for the top left one, row by row) has changed.
    void changed(int at);
    std::uint64_t of(const std::array<Cell, cells>& screen) const;

private:
    // FNV-1a's xor with a byte touches only the low 8 bits of the state, so hashing a run of n
    // bytes from state h gives h * prime^n + rest, where rest depends on the bytes and on h's
    // low byte alone. The screen is cut into segments; for each, the rests seen are kept while
    // its cells stay as they were, and then a segment costs a multiply and a look-up. The state
    // at each segment's start is kept too, so those before the first changed cell are skipped.
    static constexpr int segment_cells = 16;
    static constexpr int segments = cells / segment_cells;
    struct Segment {
        std::array<Cell, segment_cells> cells{};  // the cells the rests were worked out for
        std::bitset<256> known;
        std::array<std::uint64_t, 256> rest{};    // by the low byte of the starting state
    };

    mutable std::array<std::uint64_t, segments + 1> start_{};  // the state before each segment
    mutable int up_to_date_ = 0;  // segments whose starting state and the one after it are right
    mutable std::vector<Segment> memo_;  // made at the first hash: a run that never steps skips it
};

}  // namespace zumi

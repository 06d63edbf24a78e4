// SPDX-License-Identifier: MIT
#pragma once
// The screen's hash, 64-bit FNV-1a over glyph, attribute of every cell, worked out again only
// where it must be: it is asked for after every step of every actor, and a step changes a
// cell or two.
#include <array>
#include <cstddef>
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
    // low byte alone; so does the low byte after the run. The screen is cut into segments, and
    // for each the rests and low bytes after seen are kept, by the low byte before. A change
    // makes every later segment start from a new low byte, so the walk after it is a chain of
    // one-byte look-ups, and the rests are summed once the chain is done. What a segment held
    // before is kept too: a ghost passing through leaves it as it found it.
    static constexpr int segment_cells = 16;
    static constexpr std::size_t segments = cells / segment_cells;
    static constexpr std::size_t kept_contents = 3;
    static constexpr int run_cells = 4;
    static constexpr std::size_t runs = segment_cells / run_cells;
    static constexpr std::size_t prefetch_distance = 4;  // in segments
    using ByteTable = std::array<std::uint8_t, 256>;
    static constexpr std::uint16_t no_table = 0xffff;

    // The low byte after a run of four cells, by the low byte before it: a table for each run
    // seen, so that a segment met with a new low byte is crossed in four look-ups.
    class RunSteps {
    public:
        // The table of the four cells from `run`. When there is no room left every table is
        // forgotten first, and generation() moves on.
        std::uint16_t index(const Cell* run);
        const ByteTable& table(std::uint16_t i) const { return tables_[i]; }
        unsigned generation() const { return generation_; }

    private:
        static constexpr int capacity = 512;
        static constexpr int slot_bits = 10;  // twice the slots of the tables
        struct Slot {
            std::uint64_t run = 0;
            unsigned generation = 0;  // 0: never used
            std::uint16_t table = 0;
        };
        std::vector<ByteTable> tables_;
        std::vector<Slot> slots_;
        unsigned generation_ = 1;
        int used_ = 0;
    };

    // One content of one segment, and what is known of it.
    struct Content {
        std::array<Cell, segment_cells> cells{};
        std::array<std::uint64_t, 4> known{};  // a bit by low byte before
        int known_count = 0;
        std::array<std::uint16_t, runs> run_tables{};
        unsigned run_generation = 0;  // of RunSteps, when run_tables were found (no_table: not yet)
        bool used = false;
    };

    // The first segment whose cells changed since the last hash, or `segments`.
    std::size_t settle(const std::array<Cell, cells>& screen) const;
    void make_current(std::size_t segment, const Cell* now) const;
    // The low byte after the content, from the low byte before it; `lows` gets the low byte
    // before each of its runs.
    std::uint8_t cross(Content& content, unsigned low, std::uint8_t* lows) const;

    // Made at the first hash: a run that never steps skips them. Index: segment, then content.
    mutable std::vector<Content> contents_;
    mutable std::vector<ByteTable> low_after_;
    mutable std::vector<std::array<std::uint64_t, 256>> rest_;
    mutable RunSteps run_steps_;
    mutable std::array<std::uint64_t, segments + 1> start_{};  // the state before each segment
    mutable std::array<int, segments> current_{};  // the content each segment holds now
    mutable std::array<std::uint64_t, (segments + 63) / 64> dirty_{};  // a bit by segment
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The screen's hash, 64-bit FNV-1a over glyph, attribute of every cell, worked out again only
// from the first cell that changed: it is asked for after every step of every actor, and a
// step changes a cell or two.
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
    // low byte alone; so does the low byte after the run. The screen is cut into runs of four
    // cells, and a screen holds few different runs (walls, dots, blanks): for each, the rest
    // and the low byte after are kept for all 256 low bytes before. Going on from a change is
    // then a chain of one-byte look-ups in tables small enough to stay in the nearest cache.
    static constexpr int run_cells = 4;
    static constexpr std::size_t runs = cells / run_cells;
    static constexpr std::size_t prefetch_distance = 8;  // in runs
    using Tag = std::uint16_t;  // a run's tables in Tables
    static constexpr Tag no_tag = 0xffff;

    class Tables {
    public:
        // The tables of the run whose cells are `run`, made if need be. When there is no room
        // left, some of the runs not in `held` are forgotten first.
        Tag find(std::uint64_t run, const std::array<Tag, runs>& held);
        const std::uint8_t* low_after(Tag t) const { return low_after_[t].low.data(); }
        const std::uint64_t* rest(Tag t) const { return rest_[t].data(); }

    private:
        // A screen's runs all fit, and most of those an hour of play brings back.
        static constexpr std::size_t capacity = 640;
        static_assert(capacity > runs);
        static constexpr int slot_bits = 11;  // slots for twice the tables at least
        static std::size_t first_slot(std::uint64_t run);
        static std::size_t next_slot(std::size_t i) {
            return (i + 1) & ((std::size_t{1} << slot_bits) - 1);
        }
        std::size_t empty_slot(std::uint64_t run) const;
        Tag free_tag(const std::array<Tag, runs>& held);

        // On whole cache lines, four to a table: those are the lines fetched ahead.
        struct alignas(64) LowTable {
            std::array<std::uint8_t, 256> low;
        };
        std::vector<LowTable> low_after_;
        std::vector<std::array<std::uint64_t, 256>> rest_;
        std::vector<std::uint64_t> runs_;  // the cells of each, by tag
        std::vector<std::uint64_t> used_;  // when each was last found, by tag
        // By the run's hash, probed on; the run is beside its tag so that a probe reads one line.
        struct Slot {
            std::uint64_t run = 0;
            Tag tag = no_tag;
        };
        std::vector<Slot> slots_;
        std::vector<Tag> free_;
        std::uint64_t clock_ = 0;
    };

    mutable Tables tables_;
    mutable std::array<std::uint64_t, runs> cells_{};  // each run's cells at the last hash
    mutable std::array<Tag, runs> tags_{};
    mutable std::array<std::uint64_t, runs + 1> start_{};  // the state before each run
    mutable std::array<std::uint64_t, (runs + 63) / 64> dirty_{};  // a bit by run
    mutable bool started_ = false;
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The screen's hash, 64-bit FNV-1a over glyph, attribute of every cell, worked out again only
// from the first cell that changed: it is asked for after every step of every actor, and a
// step changes a cell or two.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/screen/cell.h"

namespace zumi {

class CellHash {
public:
    static constexpr int cells = 25 * 80;

    // Hashes asked for one after another can be worked out together, up to this many: their
    // walks are independent of each other, so the machine takes them side by side.
    static constexpr std::size_t batch = 16;

    // The cell at `at` (0 for the top left one, row by row) has changed.
    void changed(int at);
    // The hash of the screen as it is now, whatever waits.
    std::uint64_t of(const std::array<Cell, cells>& screen) const;
    // The hash of the screen as it is now, to be worked out by work_out(): its place among those
    // waiting. At most `batch` wait.
    std::size_t later(const std::array<Cell, cells>& screen) const;
    // How many have been asked for with later() since the last work_out().
    std::size_t waiting() const { return asked_; }
    // The hashes asked for with later(), in the order asked; none waits after.
    std::span<const std::uint64_t> work_out() const;

private:
    // FNV-1a's xor with a byte touches only the low 8 bits of the state, so hashing a run of n
    // bytes from state h gives h * prime^n + rest, where rest depends on the bytes and on h's
    // low byte alone; so does the low byte after the run. The screen is cut into runs of four
    // cells, and a screen holds few different runs (walls, dots, blanks): for each, the rest
    // and the low byte after are kept for all 256 low bytes before. Going on from a change is
    // then a chain of one-byte look-ups in tables small enough to stay in the nearest cache.
    // Hashes worked out together walk side by side instead, each screen from its own first
    // change on; where many go together, each walk's next low byte is read from its state.
    static constexpr int run_cells = 4;
    static constexpr std::size_t runs = cells / run_cells;
    static constexpr std::size_t prefetch_distance = 8;  // in runs
    using Tag = std::uint16_t;  // a run's tables in Tables
    static constexpr Tag no_tag = 0xffff;
    using Tags = std::array<Tag, runs>;  // a screen's runs by their tables
    using Held = std::span<const Tag>;   // runs of a screen whose tables are still to be read

    class Tables {
    public:
        // The tables of the run whose cells are `run`, made if need be. When there is no room
        // left, some of the runs in none of those held() gives are forgotten first; no_tag
        // when all are held.
        template <class HeldNow>
        Tag find(std::uint64_t run, const HeldNow& held);
        const std::uint8_t* low_after(Tag t) const { return low_after_[t].low.data(); }
        const std::uint64_t* rest(Tag t) const { return rest_[t].data(); }

    private:
        // A screen's runs all fit, and most of those an hour of play brings back.
        static constexpr std::size_t capacity = 640;
        static_assert(capacity > runs);
        static constexpr int slot_bits = 11;  // slots for twice the tables at least
        static std::uint64_t mixed(std::uint64_t run) { return run * 0x9e3779b97f4a7c15ULL; }
        static std::size_t first_slot(std::uint64_t mixed) { return mixed >> (64 - slot_bits); }
        static std::uint16_t check(std::uint64_t mixed) { return static_cast<std::uint16_t>(mixed >> 16); }
        static std::size_t next_slot(std::size_t i) {
            return (i + 1) & ((std::size_t{1} << slot_bits) - 1);
        }
        std::size_t empty_slot(std::uint64_t run) const;
        Tag free_tag(std::span<const Held> held);

        // On whole cache lines, four to a table: those are the lines fetched ahead.
        struct alignas(64) LowTable {
            std::array<std::uint8_t, 256> low;
        };
        std::vector<LowTable> low_after_;
        std::vector<std::array<std::uint64_t, 256>> rest_;
        std::vector<std::uint64_t> runs_;  // the cells of each, by tag
        std::vector<std::uint64_t> used_;  // when each was last found, by tag
        // By the run's hash, probed on. Slots are small, so that they stay in the nearest cache,
        // and keep more bits of the hash, so that another run's cells are seldom read.
        struct Slot {
            Tag tag = no_tag;
            std::uint16_t check = 0;
        };
        std::vector<Slot> slots_;
        std::vector<Tag> free_;
        std::uint64_t clock_ = 0;
    };

    // Takes in the changed cells: their runs' tables are found, and first_ marks the first.
    void settle(const std::array<Cell, cells>& screen) const;
    // The runs whose tables walks still to come read: the screen's now, and those of the
    // screens waiting from their first changes on.
    std::array<Held, batch + 1> held() const;
    // Those waiting are walked, and their hashes kept in worked_out_ until work_out().
    void work_out_waiting() const;
    // The states before run `to` of N screens side by side, from theirs in `states` before run
    // `from`; the states of the last before each run are kept when `keep`.
    template <std::size_t N, bool keep>
    void walk(std::size_t from, std::size_t to, const Tags* const* screens, std::uint64_t* states) const;

    mutable Tables tables_;
    mutable std::array<std::uint64_t, runs> cells_{};  // each run's cells as last taken in
    // The screen now first, then by place those asked for with later().
    mutable std::array<Tags, batch + 1> tags_{};
    // By place among those asked for: the first changed run, and the hash once worked out.
    mutable std::array<std::size_t, batch> waiting_first_{};
    mutable std::array<std::uint64_t, batch> worked_out_{};
    mutable std::size_t asked_ = 0, worked_ = 0;  // those before worked_ are worked out
    mutable std::array<std::uint64_t, runs + 1> start_{};  // the state before each run
    mutable std::size_t first_ = runs;  // the first run changed since the last screen asked for
    mutable std::array<std::uint64_t, (runs + 63) / 64> dirty_{};  // a bit by run
    mutable bool started_ = false;
};

}  // namespace zumi

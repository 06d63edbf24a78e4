// SPDX-License-Identifier: MIT
#include "game/screen/cell_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zumi {

namespace {
constexpr std::uint64_t offset_basis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t prime = 0x100000001b3ULL;

// The prime to the power of the bytes of n cells.
constexpr std::uint64_t power_of_cells(int n) {
    std::uint64_t p = 1;
    for (int i = 0; i < 2 * n; ++i) p *= prime;
    return p;
}
}  // namespace

std::size_t CellHash::Tables::first_slot(std::uint64_t run) {
    return (run * 0x9e3779b97f4a7c15ULL) >> (64 - slot_bits);
}

std::size_t CellHash::Tables::empty_slot(std::uint64_t run) const {
    std::size_t i = first_slot(run);
    while (slots_[i].tag != no_tag) i = next_slot(i);
    return i;
}

CellHash::Tag CellHash::Tables::free_tag(const std::array<Tag, runs>& held) {
    if (runs_.size() < capacity) {
        runs_.emplace_back();
        used_.emplace_back();
        low_after_.emplace_back();
        rest_.emplace_back();
        return static_cast<Tag>(runs_.size() - 1);
    }
    if (free_.empty()) {
        // Forget the older half of the runs the screen does not hold: a ghost passing over a
        // dot brings back runs it held a moment ago.
        std::vector<bool> held_now(capacity);
        for (Tag t : held) {
            if (t != no_tag) held_now[t] = true;
        }
        std::vector<Tag> idle;
        for (std::size_t t = 0; t < capacity; ++t) {
            if (!held_now[t]) idle.push_back(static_cast<Tag>(t));
        }
        const auto older = idle.begin() + static_cast<std::ptrdiff_t>((idle.size() + 1) / 2);
        std::nth_element(idle.begin(), older, idle.end(),
                         [&](Tag a, Tag b) { return used_[a] < used_[b]; });
        free_.assign(idle.begin(), older);
        std::vector<bool> forgotten(capacity);
        for (Tag t : free_) forgotten[t] = true;
        std::fill(slots_.begin(), slots_.end(), Slot{});
        for (std::size_t t = 0; t < capacity; ++t) {
            if (!forgotten[t]) slots_[empty_slot(runs_[t])] = {runs_[t], static_cast<Tag>(t)};
        }
    }
    const Tag t = free_.back();
    free_.pop_back();
    return t;
}

CellHash::Tag CellHash::Tables::find(std::uint64_t run, const std::array<Tag, runs>& held) {
    if (slots_.empty()) {
        slots_.assign(std::size_t{1} << slot_bits, Slot{});
        // Reserved, not filled: only the tables made take memory, and none is ever moved.
        runs_.reserve(capacity);
        used_.reserve(capacity);
        low_after_.reserve(capacity);
        rest_.reserve(capacity);
    }
    ++clock_;
    for (std::size_t i = first_slot(run); slots_[i].tag != no_tag; i = next_slot(i)) {
        if (slots_[i].run == run) {
            used_[slots_[i].tag] = clock_;
            return slots_[i].tag;
        }
    }
    const Tag t = free_tag(held);
    slots_[empty_slot(run)] = {run, t};
    runs_[t] = run;
    used_[t] = clock_;
    std::array<std::uint8_t, 2 * run_cells> bytes;
    std::memcpy(bytes.data(), &run, sizeof bytes);
    for (unsigned low = 0; low < 256; ++low) {
        std::uint64_t h = low;
        for (std::uint8_t b : bytes) h = (h ^ b) * prime;
        low_after_[t].low[low] = static_cast<std::uint8_t>(h);
        rest_[t][low] = h - low * power_of_cells(run_cells);
    }
    return t;
}

void CellHash::changed(int at) {
    const auto r = static_cast<std::size_t>(at / run_cells);
    dirty_[r >> 6] |= std::uint64_t{1} << (r & 63);
}

std::uint64_t CellHash::of(const std::array<Cell, cells>& screen) const {
    if (!started_) {
        tags_.fill(no_tag);
        for (std::size_t r = 0; r < runs; ++r) dirty_[r >> 6] |= std::uint64_t{1} << (r & 63);
        start_[0] = offset_basis;
    }
    std::size_t first = runs;
    for (std::size_t w = 0; w < dirty_.size(); ++w) {
        for (std::uint64_t bits = dirty_[w]; bits != 0; bits &= bits - 1) {
            const std::size_t r = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            std::uint64_t run;
            static_assert(sizeof run == run_cells * sizeof(Cell));
            std::memcpy(&run, &screen[r * run_cells], sizeof run);
            // Cells changed and changed back leave the run as it was.
            if (started_ && run == cells_[r]) continue;
            cells_[r] = run;
            tags_[r] = tables_.find(run, tags_);
            first = std::min(first, r);
        }
        dirty_[w] = 0;
    }
    started_ = true;
    if (first == runs) return start_[runs];

    constexpr std::uint64_t run_power = power_of_cells(run_cells);
    std::uint64_t h = start_[first];
    unsigned low = h & 255;
    for (std::size_t r = first; r < runs; ++r) {
        // The game's work between two hashes pushes the tables out of the nearest cache: those
        // a few runs on are fetched while this one is looked up.
        if (r + prefetch_distance < runs) {
            const std::uint8_t* ahead = tables_.low_after(tags_[r + prefetch_distance]);
            for (std::size_t line = 0; line < 256; line += 64) __builtin_prefetch(ahead + line);
        }
        const Tag t = tags_[r];
        h = h * run_power + tables_.rest(t)[low];
        low = tables_.low_after(t)[low];
        start_[r + 1] = h;
    }
    return h;
}

}  // namespace zumi

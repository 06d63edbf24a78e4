// SPDX-License-Identifier: MIT
#include "game/screen/cell_hash.h"

#include <bit>
#include <cstring>

namespace zumi {

namespace {
constexpr std::uint64_t offset_basis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t prime = 0x100000001b3ULL;
constexpr unsigned low_prime = prime & 255;

// The prime to the power of the bytes of n cells.
constexpr std::uint64_t power_of_cells(int n) {
    std::uint64_t p = 1;
    for (int i = 0; i < 2 * n; ++i) p *= prime;
    return p;
}

template <std::size_t words>
bool has(const std::array<std::uint64_t, words>& bits, std::size_t i) {
    return bits[i >> 6] >> (i & 63) & 1;
}

template <std::size_t words>
void set(std::array<std::uint64_t, words>& bits, std::size_t i) {
    bits[i >> 6] |= std::uint64_t{1} << (i & 63);
}
}  // namespace

std::uint16_t CellHash::RunSteps::index(const Cell* run) {
    if (tables_.empty()) {
        tables_.resize(capacity);
        slots_.resize(1 << slot_bits);
    }
    if (used_ == capacity) {
        ++generation_;
        used_ = 0;
    }
    std::uint64_t key;
    static_assert(sizeof key == run_cells * sizeof(Cell));
    std::memcpy(&key, run, sizeof key);
    std::size_t i = (key * 0x9e3779b97f4a7c15ULL) >> (64 - slot_bits);
    for (; slots_[i].generation == generation_; i = (i + 1) % slots_.size()) {
        if (slots_[i].run == key) return slots_[i].table;
    }
    // 16-bit lanes, so that the 256 chains go side by side through vector registers.
    std::array<std::uint16_t, 256> lows;
    for (unsigned l = 0; l < 256; ++l) lows[l] = static_cast<std::uint16_t>(l);
    for (const Cell* c = run; c != run + run_cells; ++c) {
        for (auto& l : lows) l = static_cast<std::uint16_t>(((l ^ c->glyph) * low_prime) & 255);
        for (auto& l : lows) l = static_cast<std::uint16_t>(((l ^ c->attribute) * low_prime) & 255);
    }
    const auto t = static_cast<std::uint16_t>(used_++);
    for (unsigned l = 0; l < 256; ++l) tables_[t][l] = static_cast<std::uint8_t>(lows[l]);
    slots_[i] = Slot{key, generation_, t};
    return t;
}

void CellHash::changed(int at) { set(dirty_, static_cast<std::size_t>(at / segment_cells)); }

void CellHash::make_current(std::size_t segment, const Cell* now) const {
    const std::size_t first = segment * kept_contents;
    // The content it holds again, or else the place of the one that knows least.
    std::size_t place = first;
    for (std::size_t k = first; k != first + kept_contents; ++k) {
        const Content& c = contents_[k];
        if (c.used && std::memcmp(c.cells.data(), now, sizeof c.cells) == 0) {
            current_[segment] = static_cast<int>(k);
            return;
        }
        if (!c.used || (contents_[place].used && c.known_count < contents_[place].known_count))
            place = k;
    }
    // A change touches a run or two: the others keep the tables of what the segment held.
    Content fresh;
    if (current_[segment] >= 0) {
        const Content& was = contents_[static_cast<std::size_t>(current_[segment])];
        fresh.run_generation = was.run_generation;
        for (std::size_t r = 0; r < runs; ++r) {
            const bool same = std::memcmp(&was.cells[r * run_cells], now + r * run_cells,
                                          run_cells * sizeof(Cell)) == 0;
            fresh.run_tables[r] = same ? was.run_tables[r] : no_table;
        }
    }
    std::memcpy(fresh.cells.data(), now, sizeof fresh.cells);
    fresh.used = true;
    contents_[place] = fresh;
    current_[segment] = static_cast<int>(place);
}

std::size_t CellHash::settle(const std::array<Cell, cells>& screen) const {
    std::size_t first = segments;
    for (std::size_t w = 0; w < dirty_.size(); ++w) {
        for (std::uint64_t bits = dirty_[w]; bits != 0; bits &= bits - 1) {
            const std::size_t s = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            const Cell* now = &screen[s * segment_cells];
            // Cells changed and changed back leave the segment as it was.
            const int k = current_[s];
            if (k >= 0 && std::memcmp(contents_[static_cast<std::size_t>(k)].cells.data(), now,
                                      segment_cells * sizeof(Cell)) == 0)
                continue;
            make_current(s, now);
            first = std::min(first, s);
        }
        dirty_[w] = 0;
    }
    return first;
}

std::uint8_t CellHash::cross(Content& content, unsigned low, std::uint8_t* lows) const {
    // Finding a table may forget them all, those found before it for this content too.
    for (;;) {
        const unsigned generation = run_steps_.generation();
        if (content.run_generation != generation) {
            content.run_tables.fill(no_table);
            content.run_generation = generation;
        }
        for (std::size_t r = 0; r < runs; ++r) {
            if (content.run_tables[r] == no_table)
                content.run_tables[r] = run_steps_.index(&content.cells[r * run_cells]);
        }
        if (run_steps_.generation() == generation) break;
    }
    // The later runs' tables are fetched while the first ones are read.
    for (std::size_t r = 1; r < runs; ++r) {
        const auto* table = run_steps_.table(content.run_tables[r]).data();
        for (std::size_t line = 0; line < 256; line += 64) __builtin_prefetch(table + line);
    }
    for (std::size_t r = 0; r < runs; ++r) {
        lows[r] = static_cast<std::uint8_t>(low);
        low = run_steps_.table(content.run_tables[r])[low];
    }
    return static_cast<std::uint8_t>(low);
}

std::uint64_t CellHash::of(const std::array<Cell, cells>& screen) const {
    constexpr std::uint64_t segment_power = power_of_cells(segment_cells);
    constexpr std::uint64_t run_power = power_of_cells(run_cells);
    if (contents_.empty()) {
        contents_.resize(segments * kept_contents);
        low_after_.resize(segments * kept_contents);
        rest_.resize(segments * kept_contents);
        current_.fill(-1);
        for (std::size_t s = 0; s < segments; ++s) set(dirty_, s);
        start_[0] = offset_basis;
    }
    const std::size_t first = settle(screen);
    if (first == segments) return start_[segments];

    // The chain of low bytes, one look-up a segment. A segment met with a new low byte is
    // crossed by its runs' tables, and its rest is left for after the chain.
    std::array<std::uint8_t, segments> low_before;
    std::array<std::uint8_t, segments> fresh;  // the segments with a rest to work out
    std::array<std::array<std::uint8_t, runs>, segments> fresh_lows;  // before each of their runs
    std::size_t fresh_count = 0;
    unsigned low = start_[first] & 255;
    for (std::size_t s = first; s < segments; ++s) {
        // The tables a few segments on are fetched while this one is looked up.
        if (s + prefetch_distance < segments) {
            const auto ahead = static_cast<std::size_t>(current_[s + prefetch_distance]);
            for (std::size_t line = 0; line < 256; line += 64) __builtin_prefetch(&low_after_[ahead][line]);
            __builtin_prefetch(&contents_[ahead].known);
        }
        const auto k = static_cast<std::size_t>(current_[s]);
        Content& content = contents_[k];
        low_before[s] = static_cast<std::uint8_t>(low);
        if (has(content.known, low)) {
            __builtin_prefetch(&rest_[k][low]);
            low = low_after_[k][low];
            continue;
        }
        set(content.known, low);
        ++content.known_count;
        low = low_after_[k][low] = cross(content, low, fresh_lows[fresh_count].data());
        fresh[fresh_count++] = static_cast<std::uint8_t>(s);
    }

    // The new rests, run by run: each run's depends on the low byte before it alone, so that
    // they all go side by side.
    for (std::size_t i = 0; i != fresh_count; ++i) {
        const std::size_t s = fresh[i];
        const Cell* c = &screen[s * segment_cells];
        std::array<std::uint64_t, runs> h;
        for (std::size_t r = 0; r < runs; ++r) h[r] = fresh_lows[i][r];
        for (std::size_t j = 0; j < run_cells; ++j) {
            for (std::size_t r = 0; r < runs; ++r) {
                h[r] = (h[r] ^ c[r * run_cells + j].glyph) * prime;
                h[r] = (h[r] ^ c[r * run_cells + j].attribute) * prime;
            }
        }
        std::uint64_t rest = 0;
        for (std::size_t r = 0; r < runs; ++r) rest = rest * run_power + h[r] - fresh_lows[i][r] * run_power;
        rest_[static_cast<std::size_t>(current_[s])][low_before[s]] = rest;
    }

    std::uint64_t h = start_[first];
    for (std::size_t s = first; s < segments; ++s) {
        h = h * segment_power + rest_[static_cast<std::size_t>(current_[s])][low_before[s]];
        start_[s + 1] = h;
    }
    return h;
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/screen/cell_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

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

std::size_t CellHash::Tables::empty_slot(std::uint64_t run) const {
    std::size_t i = first_slot(mixed(run));
    while (slots_[i].tag != no_tag) i = next_slot(i);
    return i;
}

CellHash::Tag CellHash::Tables::free_tag(std::span<const Held> held) {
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
        for (const Held& screen : held) {
            for (Tag t : screen) {
                if (t != no_tag) held_now[t] = true;
            }
        }
        std::vector<Tag> idle;
        for (std::size_t t = 0; t < capacity; ++t) {
            if (!held_now[t]) idle.push_back(static_cast<Tag>(t));
        }
        if (idle.empty()) return no_tag;
        const auto older = idle.begin() + static_cast<std::ptrdiff_t>((idle.size() + 1) / 2);
        std::nth_element(idle.begin(), older, idle.end(),
                         [&](Tag a, Tag b) { return used_[a] < used_[b]; });
        free_.assign(idle.begin(), older);
        std::vector<bool> forgotten(capacity);
        for (Tag t : free_) forgotten[t] = true;
        std::fill(slots_.begin(), slots_.end(), Slot{});
        for (std::size_t t = 0; t < capacity; ++t) {
            if (!forgotten[t]) slots_[empty_slot(runs_[t])] = {static_cast<Tag>(t), check(mixed(runs_[t]))};
        }
    }
    const Tag t = free_.back();
    free_.pop_back();
    return t;
}

template <class HeldNow>
CellHash::Tag CellHash::Tables::find(std::uint64_t run, const HeldNow& held) {
    if (slots_.empty()) {
        slots_.assign(std::size_t{1} << slot_bits, Slot{});
        // Reserved, not filled: only the tables made take memory, and none is ever moved.
        runs_.reserve(capacity);
        used_.reserve(capacity);
        low_after_.reserve(capacity);
        rest_.reserve(capacity);
    }
    ++clock_;
    const std::uint64_t m = mixed(run);
    for (std::size_t i = first_slot(m); slots_[i].tag != no_tag; i = next_slot(i)) {
        const Tag t = slots_[i].tag;
        if (slots_[i].check == check(m) && runs_[t] == run) {
            used_[t] = clock_;
            return t;
        }
    }
    const Tag t = free_tag(held());
    if (t == no_tag) return no_tag;
    slots_[empty_slot(run)] = {t, check(m)};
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

std::array<CellHash::Held, CellHash::batch + 1> CellHash::held() const {
    std::array<Held, batch + 1> held;
    held[0] = tags_[0];
    for (std::size_t k = worked_; k < asked_; ++k) held[k + 1] = Held(tags_[k + 1]).subspan(waiting_first_[k]);
    return held;
}

void CellHash::settle(const std::array<Cell, cells>& screen) const {
    Tags& now = tags_[0];
    if (!started_) {
        now.fill(no_tag);
        for (std::size_t r = 0; r < runs; ++r) dirty_[r >> 6] |= std::uint64_t{1} << (r & 63);
        start_[0] = offset_basis;
    }
    for (std::size_t w = 0; w < dirty_.size(); ++w) {
        for (std::uint64_t bits = dirty_[w]; bits != 0; bits &= bits - 1) {
            const std::size_t r = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            std::uint64_t run;
            static_assert(sizeof run == run_cells * sizeof(Cell));
            std::memcpy(&run, &screen[r * run_cells], sizeof run);
            // Cells changed and changed back leave the run as it was.
            if (started_ && run == cells_[r]) continue;
            cells_[r] = run;
            now[r] = tables_.find(run, [this] { return held(); });
            if (now[r] == no_tag) {
                // Every table is held by a screen still to be walked: those waiting are walked
                // now, and then the screen now holds fewer than there is room for.
                work_out_waiting();
                now[r] = tables_.find(run, [this] { return held(); });
            }
            first_ = std::min(first_, r);
        }
        dirty_[w] = 0;
    }
    started_ = true;
}

template <std::size_t N, bool keep>
void CellHash::walk(std::size_t from, std::size_t to, const Tags* const* screens, std::uint64_t* states) const {
    constexpr std::uint64_t run_power = power_of_cells(run_cells);
    // A walk waits on its chain of low-byte look-ups, in tables that stay in the nearest cache.
    // With enough walks side by side that wait is hidden, and the cache is better left to the
    // rests: each next low byte is then read from its state.
    constexpr bool low_from_state = N >= 8;
    std::array<std::uint64_t, N> h;
    std::array<unsigned, N> low;
    for (std::size_t j = 0; j < N; ++j) {
        h[j] = states[j];
        low[j] = h[j] & 255;
    }
    for (std::size_t r = from; r < to; ++r) {
        // The game's work between two hashes pushes the tables out of the nearest cache: a lone
        // walk has those a few runs on fetched while this one is looked up.
        if (N == 1 && r + prefetch_distance < runs) {
            const std::uint8_t* ahead = tables_.low_after((*screens[0])[r + prefetch_distance]);
            for (std::size_t line = 0; line < 256; line += 64) __builtin_prefetch(ahead + line);
        }
        for (std::size_t j = 0; j < N; ++j) {
            const Tag t = (*screens[j])[r];
            h[j] = h[j] * run_power + tables_.rest(t)[low[j]];
            low[j] = low_from_state ? h[j] & 255 : tables_.low_after(t)[low[j]];
        }
        if constexpr (keep) start_[r + 1] = h[N - 1];
    }
    std::copy(h.begin(), h.end(), states);
}

std::uint64_t CellHash::of(const std::array<Cell, cells>& screen) const {
    settle(screen);
    // While hashes wait, start_ stays as their walks need it, and so do the changes since the
    // last of them: this one is walked from the first change of any, and keeps nothing.
    const bool alone = worked_ == asked_;
    std::size_t from = first_;
    for (std::size_t k = worked_; k < asked_; ++k) from = std::min(from, waiting_first_[k]);
    if (from == runs) return start_[runs];
    const Tags* const now = &tags_[0];
    std::uint64_t h = start_[from];
    if (alone) {
        first_ = runs;
        walk<1, true>(from, runs, &now, &h);
    } else {
        walk<1, false>(from, runs, &now, &h);
    }
    return h;
}

std::size_t CellHash::later(const std::array<Cell, cells>& screen) const {
    if (asked_ == batch) throw std::logic_error("a hash asked for while a full batch waits");
    settle(screen);
    const std::size_t k = asked_++;
    // Its walk reads its runs from its first change on only.
    const auto first = static_cast<std::ptrdiff_t>(first_);
    std::copy(tags_[0].begin() + first, tags_[0].end(), tags_[k + 1].begin() + first);
    waiting_first_[k] = std::exchange(first_, runs);
    return k;
}

std::span<const std::uint64_t> CellHash::work_out() const {
    work_out_waiting();
    const std::size_t n = std::exchange(asked_, 0);
    worked_ = 0;
    return {worked_out_.data(), n};
}

void CellHash::work_out_waiting() const {
    const std::size_t first = std::exchange(worked_, asked_), n = asked_;
    // Up to its first change a screen's states are those of the one asked for before it (of
    // the last worked out, start_'s, before the first). So each walk starts there, from that
    // one's state; then only what differs is walked, and the walks going go side by side.
    std::array<std::size_t, batch> order;  // by first change, then as asked for
    for (std::size_t k = first; k < n; ++k) {
        std::size_t at = k;
        for (; at > first && waiting_first_[order[at - 1]] > waiting_first_[k]; --at) order[at] = order[at - 1];
        order[at] = k;
    }
    // start_ is written over as the walks go: what is read of it before is read first.
    std::array<std::uint64_t, batch> before;
    for (std::size_t k = first; k < n; ++k) before[k] = start_[waiting_first_[k]];
    const std::uint64_t last = start_[runs];

    std::array<std::size_t, batch> going;  // the walks going, as asked for
    std::array<const Tags*, batch> screens;  // theirs
    std::array<std::uint64_t, batch> states;  // theirs
    std::size_t count = 0;
    using Walk = void (CellHash::*)(std::size_t, std::size_t, const Tags* const*, std::uint64_t*) const;
    static constexpr auto walks = []<std::size_t... i>(std::index_sequence<i...>) {
        return std::array<Walk, batch>{&CellHash::walk<i + 1, true>...};
    }(std::make_index_sequence<batch>{});
    for (std::size_t next = first; next < n && waiting_first_[order[next]] < runs;) {
        const std::size_t from = waiting_first_[order[next]];
        for (; next < n && waiting_first_[order[next]] == from; ++next) {
            const std::size_t k = order[next];
            std::size_t at = count;
            for (; at > 0 && going[at - 1] > k; --at) {
                going[at] = going[at - 1];
                screens[at] = screens[at - 1];
                states[at] = states[at - 1];
            }
            going[at] = k;
            screens[at] = &tags_[k + 1];
            states[at] = at > 0 ? states[at - 1] : before[k];
            ++count;
        }
        const std::size_t to = next < n ? waiting_first_[order[next]] : runs;
        (this->*walks[count - 1])(from, to, screens.data(), states.data());
    }
    // One with no change of its own has the hash of the one before.
    std::uint64_t hash = last;
    for (std::size_t k = first, g = 0; k < n; ++k) {
        if (g < count && going[g] == k) hash = states[g++];
        worked_out_[k] = hash;
    }
}

}  // namespace zumi

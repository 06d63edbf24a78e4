// SPDX-License-Identifier: MIT
#include "game/screen/cell_hash.h"

#include <algorithm>
#include <cstring>

namespace zumi {

namespace {
constexpr std::uint64_t offset_basis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t prime = 0x100000001b3ULL;
}  // namespace

void CellHash::changed(int at) { up_to_date_ = std::min(up_to_date_, at / segment_cells); }

std::uint64_t CellHash::of(const std::array<Cell, cells>& screen) const {
    constexpr std::uint64_t segment_power = [] {
        std::uint64_t p = 1;
        for (int i = 0; i < 2 * segment_cells; ++i) p *= prime;
        return p;
    }();
    if (memo_.empty()) memo_.resize(segments);
    start_[0] = offset_basis;
    for (; up_to_date_ < segments; ++up_to_date_) {
        const auto s = static_cast<std::size_t>(up_to_date_);
        const Cell* first = &screen[s * segment_cells];
        Segment& segment = memo_[s];
        if (std::memcmp(first, segment.cells.data(), sizeof segment.cells) != 0) {
            std::memcpy(segment.cells.data(), first, sizeof segment.cells);
            segment.known.reset();
        }
        std::uint64_t h = start_[s];
        const std::size_t low = h & 255;
        if (!segment.known[low]) {
            for (const Cell* c = first; c != first + segment_cells; ++c) {
                h = (h ^ c->glyph) * prime;
                h = (h ^ c->attribute) * prime;
            }
            segment.rest[low] = h - start_[s] * segment_power;
            segment.known.set(low);
        }
        start_[s + 1] = start_[s] * segment_power + segment.rest[low];
    }
    return start_[segments];
}

}  // namespace zumi

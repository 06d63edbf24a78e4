// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace zumi {

// A cell of the text screen: a code page 437 glyph and its colours.
struct Cell {
    std::uint8_t glyph = 32;
    std::uint8_t attribute = 7;

    bool operator==(const Cell&) const = default;
};

}  // namespace zumi

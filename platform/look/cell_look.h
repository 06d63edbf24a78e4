// SPDX-License-Identifier: MIT
#pragma once
// How a cell of the console shows on a character terminal: code page 437 as a Unicode picture,
// the attribute byte as terminal colours (or as bold and reverse video on a monochrome
// display), blinking cells hidden in their dark half (or, steady, shown and underlined). The
// terminal game draws these, and a cast of a game writes them.
#include <chrono>
#include <cstdint>

#include "game/screen/screen.h"

namespace zumi {

struct CellLook {
    char32_t picture = U' ';
    std::int16_t foreground = -1;  // terminal colour numbers (ANSI order); -1 on a monochrome display
    std::int16_t background = -1;
    bool bold = false;
    bool reverse = false;
    bool underline = false;  // marks a blinking cell that stands still

    bool operator==(const CellLook&) const = default;
};

// How the attribute bytes become looks: the terminal's colour count (0 for a monochrome
// display), whether the blinking cells are in their shown half, the intense-background
// request of the screen, and whether blinking cells stand still (always shown, underlined).
struct LookRules {
    int colours = 0;
    bool blink_shown = true;
    bool intense_backgrounds = false;
    bool steady = false;
};

inline constexpr std::uint8_t blink_bit = 128;

CellLook cell_look(const Cell& cell, const LookRules& rules);

// The VGA blinks every 16 frames of its 70 Hz text mode: shown, then hidden, 0.23 s each.
inline constexpr std::chrono::nanoseconds blink_half{1'000'000'000LL * 16 * 1000 / 70086};

}  // namespace zumi

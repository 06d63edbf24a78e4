// SPDX-License-Identifier: MIT
#pragma once
// The display kind the game finds at start-up, and the PC's equipment byte that tells it.
#include <cstdint>

namespace zumi {

enum class Display { colour, mono };

// Bits 4 and 5 of the equipment byte hold the display: 2 is 80 by 25 colour, 3 monochrome.
inline constexpr std::uint8_t display_bits = 0x30;

constexpr std::uint8_t equipment_byte(Display display) { return display == Display::mono ? 0x30 : 0x20; }

}  // namespace zumi

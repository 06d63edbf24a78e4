// SPDX-License-Identifier: MIT
#pragma once
// The maze with its dots and power pills, and the status line on row 25.
#include <array>
#include <cstdint>

namespace zumi {

class Screen;
using ColourMap = std::array<std::uint8_t, 16>;

inline constexpr int total_dots = 468;

// The whole board: border rows, maze rows and the ten blinking pills. Leaves the colours of
// the status line (colour-map entry 9 on 0) in force.
void draw_board(Screen& screen, const ColourMap& colours);

// The status line as a game starts: "dots", the count, and one face per life.
void write_status(Screen& screen, std::int16_t dots_left, std::int16_t lives);
// The count, rewritten in place.
void write_dots(Screen& screen, std::int16_t dots_left);
// The faces after a ghost is eaten.
void write_lives(Screen& screen, std::int16_t lives);
// The faces after a death, padded up to the banner.
void write_lives_after_death(Screen& screen, std::int16_t lives);

}  // namespace zumi

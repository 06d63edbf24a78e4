// SPDX-License-Identifier: MIT
#pragma once
// The actor table and the game counters: who stands where on the board, and how.
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/board/glyphs.h"
#include "game/screen/colours.h"

namespace zumi {

struct Actor {
    std::int16_t glyph = 0;
    std::int16_t colour = colour::light_grey;
    std::int16_t row = 0;
    std::int16_t x = 0;
    std::int16_t under_glyph = glyph::blank;
    std::int16_t frightened_timer = 0;
    std::int16_t move_dy = 0;
    std::int16_t move_dx = 0;
    std::int16_t want_dy = 0;
    std::int16_t want_dx = 0;

    bool operator==(const Actor&) const = default;
};

inline constexpr int player = 1;
inline constexpr int first_ghost = 2;
inline constexpr int last_ghost = 5;

// Where a round starts the actors: the player below the house, ghost i inside it.
inline constexpr int player_home_row = 19;
inline constexpr int player_home_x = 19;
inline constexpr int ghost_home_row = 14;
constexpr int ghost_home_x(int i) { return i + 16; }

struct Actors {
    // Records 1 (the player) to 5 (the ghosts); record 0 is not used.
    std::array<Actor, 6> table{};
    std::int16_t lives = 0;
    std::int16_t dots_left = 0;
    std::int16_t round_clock_base = 0;

    Actor& operator[](int i) { return table[static_cast<std::size_t>(i)]; }
    const Actor& operator[](int i) const { return table[static_cast<std::size_t>(i)]; }
    bool operator==(const Actors&) const = default;
};

}  // namespace zumi

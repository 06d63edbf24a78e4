// SPDX-License-Identifier: MIT
#pragma once
// The actor table, the game counters and the rules that move the actors: the player's step,
// the ghosts' step and what happens when they meet.
#include <array>
#include <cstdint>

#include "game/board/glyphs.h"
#include "game/screen/colours.h"

namespace zumi {

struct Game;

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
};

// The board cell a move tries or enters, with the glyph it showed when it was read.
struct Target {
    std::int16_t row;
    std::int16_t x;
    std::int16_t glyph;
};

// The end of a game: thrown where the board is cleared or the last life is lost, caught by the
// game's flow, so that whatever step was under way is abandoned.
struct GameOver {
    bool won;
};

void setup_round(Game& game);
// Traps the arrow keys and binds their handlers, which set the player's wanted direction.
void bind_arrow_keys(Game& game);

void player_step(Game& game);
void complete_player_move(Game& game, const Target& target);
std::int16_t fright_time(std::int16_t dots_left, std::int16_t lives);

void ghost_step(Game& game);

// The player and a ghost meet on `target`.
void encounter(Game& game, const Target& target);

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The rules that move the actors: the round's start, the player's step, the ghosts' step and
// what happens when they meet.
#include <cstdint>

#include "game/board/actor_table.h"

namespace zumi {

struct Game;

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
// The handlers alone: for a game going on from a snapshot, whose traps are as they were.
void bind_arrow_handlers(Game& game);

void player_step(Game& game);
void complete_player_move(Game& game, const Target& target);
std::int16_t fright_time(std::int16_t dots_left, std::int16_t lives);

void ghost_step(Game& game);

// The player and a ghost meet on `target`.
void encounter(Game& game, const Target& target);

}  // namespace zumi

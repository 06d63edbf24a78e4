// SPDX-License-Identifier: MIT
#include "game/actors/board_cells.h"
#include "game/state/game.h"
#include "game/actors/numbers.h"
#include "game/sound/tones.h"
#include "game/sound/tunes.h"

namespace zumi {

namespace {

// Moves the player one cell per call of player_step. The wanted direction is tried first, then the
// current heading, and try_step sorts the cell ahead as free, ghost or blocked. A ghost hands the
// step to encounter; a free cell may first set off a pill, then goes to complete_player_move,
// which updates screen, record and dot count. The last dot leaves by throwing GameOver.
enum class Try { free, ghost, blocked };

struct Tried {
    Try how;
    Target cell;
};

// Tries the step (dy, dx) from the player's cell, through the tunnel where it opens.
Tried try_step(Game& game, int dy, int dx) {
    const Actor& p = game.actors[player];
    const Target cell = target_at(game.screen, p.row + dy, p.x + dx);
    if (is_free(cell.glyph)) return {Try::free, cell};
    if (is_ghost(cell.glyph)) return {Try::ghost, cell};
    // From x 2 a step left finds the tunnel at x 1, so the exit is 39 - 2 = 37 on the same row.
    if (cell.row == tunnel_row && cell.glyph == glyph::tunnel) {
        // Out of one mouth, in at the other; a ghost there just blocks the way.
        const Target other_mouth = target_at(game.screen, cell.row, last_x - p.x);
        return {is_free(other_mouth.glyph) ? Try::free : Try::blocked, other_mouth};
    }
    return {Try::blocked, cell};
}

void eat_power_pill(Game& game) {
    Actors& a = game.actors;
    play_music(game, tunes::power_pill);
    const std::int16_t time = fright_time(a.dots_left, a.lives);
    for (int i = first_ghost; i <= last_ghost; ++i) {
        a[i].colour = colour::blinking_green;
        a[i].frightened_timer = time;
    }
}

}  // namespace

// Fewer dots or more lives shorten the fright: 468 dots with 3 lives give 113.6 / 9, about 12.6,
// so 13.
std::int16_t fright_time(std::int16_t dots_left, std::int16_t lives) {
    const float share = static_cast<float>(dots_left) / 5.0f + 20.0f;
    return round_to_integer(share / static_cast<float>(lives * lives));
}

void player_step(Game& game) {
    Actors& a = game.actors;
    Actor& p = a[player];
    const std::int16_t want_dy = p.want_dy;
    const std::int16_t want_dx = p.want_dx;

    Tried step = try_step(game, want_dy, want_dx);
    if (step.how == Try::ghost) return encounter(game, step.cell);
    if (step.how == Try::free) {
        p.move_dy = want_dy;
        p.move_dx = want_dx;
    } else {
        // The wish stays in the record, so a turn asked for early is tried again at later steps.
        step = try_step(game, p.move_dy, p.move_dx);
        if (step.how == Try::ghost) return encounter(game, step.cell);
        if (step.how == Try::blocked) {
            p.move_dy = 0;
            p.move_dx = 0;
            sound_tone(game.sound, 3800, 0.2f);
            return;
        }
    }
    // Read before the move, which paints over the attribute that marks a pill.
    if (is_blinking(board_attribute(game.screen, step.cell.row, step.cell.x))) eat_power_pill(game);
    complete_player_move(game, step.cell);
}

void complete_player_move(Game& game, const Target& target) {
    Actors& a = game.actors;
    Actor& p = a[player];
    // The old cell is written first: on a step of (0, 0) both are the same cell, and the face must
    // end on top.
    write_board(game.screen, p.row, p.x, p.under_glyph);
    game.screen.set_colours(p.colour, 0);
    write_board(game.screen, target.row, target.x, p.glyph);
    p.under_glyph = glyph::blank;
    p.row = target.row;
    p.x = target.x;
    if (target.glyph == glyph::dot && a.dots_left > 0) {
        --a.dots_left;
        write_dots(game.screen, a.dots_left);
        play_music(game, tunes::dot);
    } else {
        sound_tone(game.sound, 150, 0.1f);
    }
    if (a.dots_left < 1) throw GameOver{true};
}

}  // namespace zumi

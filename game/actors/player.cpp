#include "game/actors/board_cells.h"
#include "game/flow/game.h"
#include "game/input/clock.h"
#include "game/sound/tones.h"
#include "game/sound/tunes.h"

namespace zumi {

namespace {

enum class Try { free, ghost, blocked };

// Tries the step (dy, dx) from the player's cell, through the tunnel where it opens.
// Leaves the cell tried in the target.
Try try_step(Game& game, int dy, int dx) {
    Actors& a = game.actors;
    const Actor& p = a[player];
    aim_at(a, game.screen, p.row + dy, p.x + dx);
    if (is_free(a.target_glyph)) return Try::free;
    if (is_ghost(a.target_glyph)) return Try::ghost;
    if (a.target_row == tunnel_row && a.target_glyph == glyph::tunnel) {
        // Out of one mouth, in at the other; a ghost there just blocks the way.
        aim_at(a, game.screen, a.target_row, 39 - p.x);
        if (is_free(a.target_glyph)) return Try::free;
    }
    return Try::blocked;
}

void eat_power_pill(Game& game) {
    Actors& a = game.actors;
    play_music(game, tunes::power_pill);
    const std::int16_t time = fright_time(a.dots_left, a.lives);
    for (int i = first_ghost; i <= last_ghost; ++i) {
        a[i].colour = 26;
        a[i].frightened_timer = time;
    }
}

}  // namespace

std::int16_t fright_time(std::int16_t dots_left, std::int16_t lives) {
    const float share = static_cast<float>(dots_left) / 5.0f + 20.0f;
    return round_to_integer(share / static_cast<float>(lives * lives));
}

void player_step(Game& game) {
    Actors& a = game.actors;
    Actor& p = a[player];
    const std::int16_t want_dy = p.want_dy;
    const std::int16_t want_dx = p.want_dx;

    Try wanted = try_step(game, want_dy, want_dx);
    if (wanted == Try::ghost) return encounter(game);
    if (wanted == Try::free) {
        p.move_dy = want_dy;
        p.move_dx = want_dx;
    } else {
        const Try ahead = try_step(game, p.move_dy, p.move_dx);
        if (ahead == Try::ghost) return encounter(game);
        if (ahead == Try::blocked) {
            p.move_dy = 0;
            p.move_dx = 0;
            sound_tone(game.sound, 3800, 0.2f);
            return;
        }
    }
    if (is_blinking(board_attribute(game.screen, a.target_row, a.target_x))) eat_power_pill(game);
    complete_player_move(game);
}

void complete_player_move(Game& game) {
    Actors& a = game.actors;
    Actor& p = a[player];
    write_board(game.screen, p.row, p.x, p.under_glyph);
    game.screen.set_colours(p.colour, 0);
    write_board(game.screen, a.target_row, a.target_x, p.glyph);
    p.under_glyph = glyph::blank;
    p.row = a.target_row;
    p.x = a.target_x;
    if (a.target_glyph == glyph::dot && a.dots_left > 0) {
        --a.dots_left;
        write_dots(game.screen, a.dots_left);
        play_music(game, tunes::dot);
    } else {
        sound_tone(game.sound, 150, 0.1f);
    }
    if (a.dots_left < 1) throw GameOver{true};
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/actors/board_cells.h"
#include "game/state/game.h"
#include "game/state/pace.h"
#include "game/sound/tunes.h"

namespace zumi {

namespace {

// The picture on the meeting cell is held only by writing it again and again.
void show_picture(Game& game, const Target& where, int code, int writes) {
    for (int i = 0; i < writes; ++i) {
        write_board(game.screen, where.row, where.x, code);
        // Each write is followed by a timeline boundary, so the number of writes sets how long the
        // picture stays.
        game.timeline.boundary(step_ticks::picture);
    }
}

// Puts back what each actor was standing on, then sends them all home. The player goes through the
// ghost positions too, and gets its own home after the loop.
void reset_actors(Game& game) {
    Actors& a = game.actors;
    for (int i = player; i <= last_ghost; ++i) {
        Actor& r = a[i];
        write_board(game.screen, r.row, r.x, r.under_glyph);
        r.under_glyph = glyph::blank;
        r.colour = colour::light_grey;
        r.row = ghost_home_row;
        r.x = static_cast<std::int16_t>(ghost_home_x(i) + 1);  // one column right of a round's start
        r.frightened_timer = 0;
        // Only the player's current direction is cleared; ghosts keep theirs, which their next
        // choice of move still reads.
        if (i == player) r.move_dy = r.move_dx = 0;
        r.want_dy = r.want_dx = 0;
    }
    a[player].row = player_home_row;
    a[player].x = player_home_x;
    a.round_clock_base = clock_units(game);
}

void player_caught(Game& game, const Target& where) {
    Actors& a = game.actors;
    const Actor& p = a[player];
    play_music(game, tunes::death);
    game.screen.set_colours(game.colour_map[colour::yellow]);
    write_board(game.screen, p.row, p.x, p.under_glyph);
    game.screen.set_colours(game.colour_map[colour::magenta]);
    show_picture(game, where, glyph::caught_picture, 200);
    // Tested before the count falls: with 1 life left the game ends here, with no reset, while
    // with 2 the count becomes 1 and play goes on.
    if (a.lives <= 1) throw GameOver{false};
    --a.lives;
    write_lives_after_death(game.screen, a.lives);
    reset_actors(game);
}

void ghost_eaten(Game& game, const Target& where) {
    Actors& a = game.actors;
    const Actor& p = a[player];
    play_music(game, tunes::ghost_eaten);
    // The picture appears on the meeting cell, so the player's old cell must get back what was
    // under it.
    write_board(game.screen, p.row, p.x, p.under_glyph);
    show_picture(game, where, glyph::eaten_picture, 100);
    a.round_clock_base = clock_units(game);
    // An eaten ghost earns a life up to a ceiling of 3: 2 becomes 3, and 3 stays.
    if (a.lives < 3) {
        ++a.lives;
        write_lives(game.screen, a.lives);
    }
    for (int i = first_ghost; i <= last_ghost; ++i) {
        Actor& g = a[i];
        count_down(g.frightened_timer);
        // The eaten ghost is known only by its position. The timers of the others have still
        // dropped by one.
        if (g.row != where.row || g.x != where.x) continue;
        g.colour = colour::light_grey;
        g.row = ghost_home_row;
        g.x = static_cast<std::int16_t>(ghost_home_x(i));
        if (g.under_glyph == glyph::dot) {
            // The dot it carried counts as eaten by the player, who moves into that cell.
            count_down(a.dots_left);
            write_dots(game.screen, a.dots_left);
        }
        // Only the record moves home; the ghost is drawn again at its next step.
        g.under_glyph = glyph::blank;
    }
    complete_player_move(game, where);
}

}  // namespace

void encounter(Game& game, const Target& target) {
    // The screen decides who wins: a blinking cell means the ghost is eaten, whatever its timer
    // says. It must be read first, because both outcomes draw over this cell.
    const bool eaten = is_blinking(board_attribute(game.screen, target.row, target.x));
    game.events.encounter_decided(game.timeline.now(), eaten);
    if (eaten)
        ghost_eaten(game, target);
    else
        player_caught(game, target);
}

}  // namespace zumi

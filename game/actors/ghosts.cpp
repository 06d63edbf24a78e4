#include "game/actors/board_cells.h"
#include "game/flow/game.h"
#include "game/flow/pace.h"
#include "game/input/clock.h"

namespace zumi {

namespace {

enum class Try { take, catch_player, blocked };

int sign(int v) { return (v > 0) - (v < 0); }

// Reads the candidate cell (row, x) into the target and classes it for a ghost.
Try try_cell(Game& game, int row, int x) {
    Actors& a = game.actors;
    aim_at(a, game.screen, row, x);
    if (is_free(a.target_glyph)) return Try::take;
    if (a.target_glyph == a[player].glyph) return Try::catch_player;
    return Try::blocked;
}

// The first try that is not blocked: chase, straight, sidestep, other side, reverse.
// Returns blocked when the ghost must stay.
Try choose_move(Game& game, Actor& g) {
    const Actor& p = game.actors[player];
    const bool house_columns = g.x >= 18 && g.x <= 23;
    const bool above_house = house_columns && (g.row == 11 || g.row == 12);
    const bool inside_house = house_columns && g.row >= 13 && g.row <= 15;
    Try t = Try::blocked;

    if (!above_house && !inside_house) {
        game.random.random_unit();  // drawn and unused, but part of the sequence
        if (g.move_dy == 0 && g.row != p.row) t = try_cell(game, g.row + sign(p.row - g.row), g.x);
        if (t == Try::blocked && g.move_dx == 0 && g.x != p.x)
            t = try_cell(game, g.row, g.x + sign(p.x - g.x));
        if (t != Try::blocked) return t;
    }
    if (!inside_house) {
        t = try_cell(game, g.row + g.move_dy, g.x + g.move_dx);
        if (t != Try::blocked) return t;
    }
    const int coin = round_to_integer(game.random.random_unit()) == 0 ? -1 : 1;
    t = try_cell(game, g.row + g.move_dx * coin, g.x + g.move_dy * coin);
    if (t != Try::blocked) return t;
    t = try_cell(game, g.row - g.move_dx * coin, g.x - g.move_dy * coin);
    if (t != Try::blocked) return t;
    return try_cell(game, g.row - g.move_dy, g.x - g.move_dx);
}

void redraw(Game& game, Actor& g) {
    Actors& a = game.actors;
    write_board(game.screen, g.row, g.x, g.under_glyph);
    if (g.frightened_timer <= 0) g.colour = 7;
    game.screen.set_colours(g.colour, 0);
    write_board(game.screen, a.target_row, a.target_x, g.glyph);
    game.screen.set_colours(game.colour_map[1]);
    g.under_glyph = a.target_glyph;
    g.row = a.target_row;
    g.x = a.target_x;
}

// One ghost's move. Returns true when it caught the player.
bool move_ghost(Game& game, Actor& g) {
    Actors& a = game.actors;
    count_down(g.frightened_timer);
    switch (choose_move(game, g)) {
        case Try::catch_player:
            a.target_row = g.row;
            a.target_x = g.x;
            a.target_glyph = g.glyph;
            encounter(game);
            return true;
        case Try::take:
            g.move_dy = static_cast<std::int16_t>(a.target_row - g.row);
            g.move_dx = static_cast<std::int16_t>(a.target_x - g.x);
            break;
        case Try::blocked:  // stay, redrawn in place
            a.target_row = g.row;
            a.target_x = g.x;
            a.target_glyph = g.under_glyph;
            break;
    }
    redraw(game, g);
    return false;
}

}  // namespace

void ghost_step(Game& game) {
    pace_delay(game);
    for (int i = first_ghost; i <= last_ghost; ++i)
        if (move_ghost(game, game.actors[i])) return;
}

}  // namespace zumi

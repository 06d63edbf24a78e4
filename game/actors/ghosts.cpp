// SPDX-License-Identifier: MIT
#include "game/actors/board_cells.h"
#include "game/state/game.h"
#include "game/state/pace.h"
#include "game/actors/numbers.h"

namespace zumi {

namespace {

enum class Try { take, catch_player, blocked };

struct Tried {
    Try how;
    Target cell;
};

int sign(int v) { return (v > 0) - (v < 0); }

// The house as the ghosts' rule sees it: x 18 to 23, with the corridor above it and its
// door on rows 11 and 12, and its inside on rows 13 to 15.
constexpr int house_first_x = 18, house_last_x = 23;
constexpr int above_house_first_row = 11, above_house_last_row = 12;
constexpr int house_first_row = 13, house_last_row = 15;

// Reads the candidate cell (row, x) and classes it for a ghost.
Tried try_cell(Game& game, int row, int x) {
    const Target cell = target_at(game.screen, row, x);
    if (is_free(cell.glyph)) return {Try::take, cell};
    if (cell.glyph == game.actors[player].glyph) return {Try::catch_player, cell};
    return {Try::blocked, cell};
}

// The first try that is not blocked: chase, straight, sidestep, other side, reverse.
// Returns blocked when the ghost must stay.
Tried choose_move(Game& game, Actor& g) {
    const Actor& p = game.actors[player];
    const bool house_columns = g.x >= house_first_x && g.x <= house_last_x;
    const bool above_house = house_columns && g.row >= above_house_first_row && g.row <= above_house_last_row;
    const bool inside_house = house_columns && g.row >= house_first_row && g.row <= house_last_row;
    Tried t{Try::blocked, {}};

    if (!above_house && !inside_house) {
        game.random.random_unit();  // drawn and unused, but part of the sequence
        if (g.move_dy == 0 && g.row != p.row) t = try_cell(game, g.row + sign(p.row - g.row), g.x);
        if (t.how == Try::blocked && g.move_dx == 0 && g.x != p.x)
            t = try_cell(game, g.row, g.x + sign(p.x - g.x));
        if (t.how != Try::blocked) return t;
    }
    if (!inside_house) {
        t = try_cell(game, g.row + g.move_dy, g.x + g.move_dx);
        if (t.how != Try::blocked) return t;
    }
    const int coin = round_to_integer(game.random.random_unit()) == 0 ? -1 : 1;
    t = try_cell(game, g.row + g.move_dx * coin, g.x + g.move_dy * coin);
    if (t.how != Try::blocked) return t;
    t = try_cell(game, g.row - g.move_dx * coin, g.x - g.move_dy * coin);
    if (t.how != Try::blocked) return t;
    return try_cell(game, g.row - g.move_dy, g.x - g.move_dx);
}

void redraw(Game& game, Actor& g, const Target& target) {
    write_board(game.screen, g.row, g.x, g.under_glyph);
    if (g.frightened_timer <= 0) g.colour = colour::light_grey;
    game.screen.set_colours(g.colour, 0);
    write_board(game.screen, target.row, target.x, g.glyph);
    game.screen.set_colours(game.colour_map[colour::blue]);
    g.under_glyph = target.glyph;
    g.row = target.row;
    g.x = target.x;
}

// One ghost's move. Returns true when it caught the player.
bool move_ghost(Game& game, Actor& g) {
    count_down(g.frightened_timer);
    const Tried move = choose_move(game, g);
    switch (move.how) {
        case Try::catch_player:  // they meet where the ghost stands
            encounter(game, Target{g.row, g.x, g.glyph});
            return true;
        case Try::take:
            g.move_dy = static_cast<std::int16_t>(move.cell.row - g.row);
            g.move_dx = static_cast<std::int16_t>(move.cell.x - g.x);
            redraw(game, g, move.cell);
            break;
        case Try::blocked:  // stay, redrawn in place
            redraw(game, g, Target{g.row, g.x, g.under_glyph});
            break;
    }
    return false;
}

}  // namespace

void ghost_step(Game& game) {
    pace_delay(game);
    for (int i = first_ghost; i <= last_ghost; ++i)
        if (move_ghost(game, game.actors[i])) return;
}

}  // namespace zumi

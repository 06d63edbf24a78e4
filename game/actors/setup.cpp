// SPDX-License-Identifier: MIT
#include "game/actors/actors.h"
#include "game/board/glyphs.h"
#include "game/state/game.h"
#include "game/state/pace.h"
#include "game/actors/numbers.h"

namespace zumi {

namespace {
// A random coin: 0.5 and above rounds to 1.
std::int16_t draw_bit(Random& random) { return round_to_integer(random.random_unit()); }
}  // namespace

// Needs the board drawn first, because write_status prints in the colours draw_board leaves. The
// actors are only entered in the table here, not drawn.
void setup_round(Game& game) {
    Actors& a = game.actors;
    a.lives = 3;
    a.dots_left = total_dots;
    a.round_clock_base = clock_units(game);
    // Seeded before the draws below, which take two numbers per ghost: the sign, then the axis.
    game.random.seed_random(a.round_clock_base);
    write_status(game.screen, a.dots_left, a.lives);

    a[player] = Actor{.glyph = glyph::player, .row = player_home_row, .x = player_home_x};
    for (int i = first_ghost; i <= last_ghost; ++i) {
        Actor& g = a[i];
        // Actor 2 gets glyph 3 and x 18, actor 5 gets glyph 6 and x 21.
        g = Actor{.glyph = static_cast<std::int16_t>(i + 1), .row = ghost_home_row,
                  .x = static_cast<std::int16_t>(ghost_home_x(i))};
        const std::int16_t coin = draw_bit(game.random) == 0 ? -1 : 1;
        g.frightened_timer = 0;
        const std::int16_t axis = draw_bit(game.random);
        // Just one of the two is non-zero: axis 0 with coin -1 heads left, axis 1 with coin 1
        // heads down.
        g.move_dx = static_cast<std::int16_t>((1 - axis) * coin);
        g.move_dy = static_cast<std::int16_t>(axis * coin);
    }
}

namespace {
struct Arrow {
    int trap;
    std::int16_t dy, dx;
};
constexpr Arrow arrows[] = {{trap::up, -1, 0}, {trap::left, 0, -1}, {trap::right, 0, 1}, {trap::down, 1, 0}};
}  // namespace

void bind_arrow_keys(Game& game) {
    for (const Arrow& arrow : arrows) game.keyboard.enable_key_event(arrow.trap);
    bind_arrow_handlers(game);
}

// Also called alone on resuming, because a keyboard snapshot holds trap flags but no handlers.
void bind_arrow_handlers(Game& game) {
    for (const Arrow& arrow : arrows) {
        // Records a wish that player_step acts on later. Game is held by reference and must
        // outlive the handler.
        game.keyboard.set_key_handler(arrow.trap, [&game, arrow] {
            game.actors[player].want_dy = arrow.dy;
            game.actors[player].want_dx = arrow.dx;
        });
    }
}

}  // namespace zumi

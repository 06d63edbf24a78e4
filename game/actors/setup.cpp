#include "game/board/glyphs.h"
#include "game/flow/game.h"
#include "game/flow/pace.h"
#include "game/input/numbers.h"

namespace zumi {

namespace {
// A random coin: 0.5 and above rounds to 1.
std::int16_t draw_bit(Random& random) { return round_to_integer(random.random_unit()); }
}  // namespace

void setup_round(Game& game) {
    Actors& a = game.actors;
    a.lives = 3;
    a.dots_left = total_dots;
    a.round_clock_base = clock_units(game);
    game.random.seed_random(a.round_clock_base);
    write_status(game.screen, a.dots_left, a.lives);

    a[player] = Actor{.glyph = glyph::player, .colour = 7, .row = 19, .x = 19};
    for (int i = first_ghost; i <= last_ghost; ++i) {
        Actor& g = a[i];
        g = Actor{.glyph = static_cast<std::int16_t>(i + 1), .colour = 7, .row = 14,
                  .x = static_cast<std::int16_t>(i + 16)};
        const std::int16_t coin = draw_bit(game.random) == 0 ? -1 : 1;
        g.frightened_timer = 0;
        const std::int16_t axis = draw_bit(game.random);
        g.move_dx = static_cast<std::int16_t>((1 - axis) * coin);
        g.move_dy = static_cast<std::int16_t>(axis * coin);
    }
}

void bind_arrow_keys(Game& game) {
    struct Arrow {
        int key;
        std::int16_t dy, dx;
    };
    static constexpr Arrow arrows[] = {{11, -1, 0}, {12, 0, -1}, {13, 0, 1}, {14, 1, 0}};
    for (const Arrow& arrow : arrows) game.keyboard.enable_key_event(arrow.key);
    for (const Arrow& arrow : arrows) {
        game.keyboard.set_key_handler(arrow.key, [&game, arrow] {
            game.actors[player].want_dy = arrow.dy;
            game.actors[player].want_dx = arrow.dx;
        });
    }
}

}  // namespace zumi

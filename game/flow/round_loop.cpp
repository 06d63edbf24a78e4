// SPDX-License-Identifier: MIT
#include "game/flow/flow.h"
#include "game/actors/actors.h"
#include "game/state/game.h"
#include "game/state/pace.h"

namespace zumi {

void round_loop(Game& game) {
    for (;;) {
        game.events.player_step_starting(game.timeline.now());
        const int n = ++game.player_steps;
        player_step(game);
        const StepReport report{game.actors, game.screen};
        game.events.player_step_ended(game.timeline.now(), n, report);

        // One more ghost step for every 180 units since the pace was last reset.
        int elapsed = clock_units(game) - game.actors.round_clock_base;
        if (elapsed <= 1) elapsed = 1;
        const int ghost_steps = (elapsed - 1) / 180 + 1;
        for (int k = 1; k <= ghost_steps; ++k) {
            ghost_step(game);
            game.events.ghost_step_ended(game.timeline.now(), n, k, report);
        }
    }
}

}  // namespace zumi

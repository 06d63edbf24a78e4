// SPDX-License-Identifier: MIT
#include "game/flow/pace.h"

#include "game/flow/game.h"
#include "game/input/numbers.h"

namespace zumi {

std::int16_t clock_units(const Game& game) {
    // The fields of the time of day as hh:mm:ss shows them, each at its weight.
    const std::int64_t seconds = rounded_seconds(game.timeline.hundredths_of_day());
    return static_cast<std::int16_t>(seconds / 3600 * 360 + seconds % 3600 / 60 * 60 + seconds % 60);
}

void pace_delay(Game& game) {
    game.timeline.count(static_cast<std::uint64_t>(game.speed_count), step_ticks::pace);
}

}  // namespace zumi

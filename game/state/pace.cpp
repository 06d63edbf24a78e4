// SPDX-License-Identifier: MIT
#include "game/state/pace.h"

#include <cstdio>

#include "game/state/game.h"

namespace zumi {

std::int64_t rounded_seconds(std::int64_t hundredths) {
    return hundredths / 100 + (hundredths % 100 >= 50 ? 1 : 0);
}

std::string time_of_day(std::int64_t hundredths) {
    std::int64_t seconds = rounded_seconds(hundredths);
    const auto h = static_cast<int>(seconds / 3600);
    seconds %= 3600;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    return text;
}

std::int16_t clock_units(const Game& game) {
    // The fields of the time of day as hh:mm:ss shows them, each at its weight.
    const std::int64_t seconds = rounded_seconds(game.timeline.hundredths_of_day());
    return static_cast<std::int16_t>(seconds / 3600 * 360 + seconds % 3600 / 60 * 60 + seconds % 60);
}

void pace_delay(Game& game) {
    game.timeline.count(static_cast<std::uint64_t>(game.speed_count), step_ticks::pace);
}

}  // namespace zumi

#include "game/flow/pace.h"

#include <string>

#include "game/flow/game.h"
#include "game/input/clock.h"

namespace zumi {

std::int16_t clock_units(const Game& game) {
    const std::string text = time_of_day(game.timeline.hundredths_of_day());
    const double hours = numeric_value(text.substr(0, 2));
    const double minutes = numeric_value(text.substr(3, 2));
    const double seconds = numeric_value(text.substr(6, 2));
    return round_to_integer(hours * 360.0 + minutes * 60.0 + seconds);
}

void pace_delay(Game& game) {
    game.timeline.count(static_cast<std::uint64_t>(game.speed_count), step_ticks::pace);
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The game clock and the counting delays that set the pace of play.
#include <cstdint>
#include <string>

#include "ground/timeline.h"

namespace zumi {

struct Game;

// The length of one step boundary of each of the game's delays and loops.
namespace step_ticks {
inline constexpr Tick pace = 96;         // a counting step of pace_delay
inline constexpr Tick parade = 1432;     // a counting step of the title parades
inline constexpr Tick picture = 5966;    // a write of the caught or eaten picture
inline constexpr Tick poll = 1193;       // a pass of a question, or of the wait after a win
}  // namespace step_ticks

inline constexpr int parade_count = 25;  // counting steps per parade step

// A time of day in hundredths of a second, rounded to the second (24:00:00 included).
std::int64_t rounded_seconds(std::int64_t hundredths);
// "hh:mm:ss" of a time of day in hundredths of a second, rounded to the second.
std::string time_of_day(std::int64_t hundredths);
// hours * 360 + minutes * 60 + seconds of the time of day: the weight of an hour is 360.
std::int16_t clock_units(const Game& game);
// Counts speed_count steps, each a step boundary.
void pace_delay(Game& game);

}  // namespace zumi

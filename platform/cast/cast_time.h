// SPDX-License-Identifier: MIT
#pragma once
// A cast's times: the game's ticks to nanoseconds and back, for the blink, and to the seconds
// an event is stamped with. Whole numbers where they give what the floating-point forms give,
// to the last place, and those forms beyond.
#include <chrono>

#include "ground/tick.h"

namespace zumi::cast_time {

// Rounded down, as a long double's sums round them.
std::chrono::nanoseconds since_start(Tick t);
Tick tick_at(std::chrono::nanoseconds since);
// The seconds of tick t to the microsecond, as printf's "%.6f" writes the double t / rate.
// Writes at most 32 characters.
char* put_seconds(char* out, Tick t);

}  // namespace zumi::cast_time

// SPDX-License-Identifier: MIT
#pragma once
// The time of day as a text, the value a text spells and rounding to a 16-bit integer.
#include <cstdint>
#include <string>
#include <string_view>

#include "ground/tick.h"

namespace zumi {

// A time of day in hundredths of a second, rounded to the second (24:00:00 included).
std::int64_t rounded_seconds(std::int64_t hundredths);
// "hh:mm:ss" of a time of day in hundredths of a second, rounded to the second.
std::string time_of_day(std::int64_t hundredths);
// The number at the start of a text (after blanks), 0 when there is none.
double numeric_value(std::string_view text);
// Nearest integer, halves away from zero; "Overflow" outside -32768..32767.
std::int16_t round_to_integer(double x);

}  // namespace zumi

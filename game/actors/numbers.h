// SPDX-License-Identifier: MIT
#pragma once
// The value a text spells and rounding to a 16-bit integer, as the rules count.
#include <cstdint>
#include <string_view>

namespace zumi {

// The number at the start of a text (after blanks), 0 when there is none.
double numeric_value(std::string_view text);
// Nearest integer, halves away from zero; "Overflow" outside -32768..32767.
std::int16_t round_to_integer(double x);

}  // namespace zumi

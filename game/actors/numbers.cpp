// SPDX-License-Identifier: MIT
#include "game/actors/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "ground/program_end.h"

namespace zumi {

// Turns text into a number and a number into a 16-bit integer, which lets a typed key be tested
// against a range. Characters are picked out by hand before strtod sees them, so "inf" gives 0,
// and "0x10" gives 0 from its leading zero alone.
double numeric_value(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    // The longest prefix that reads as a number: sign, digits, point, exponent.
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], digits = true;
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], digits = true;
    }
    if (!digits) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Kept apart until a digit follows: "2e+" reads as 2, while "2e+1" reads as 20.
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        const std::size_t start = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') exponent += text[j++];
        if (j > start) number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

std::int16_t round_to_integer(double x) {
    const double r = std::round(x);  // halves away from zero
    // Checked after rounding, so 32767.4 passes and 32767.5 throws; the negated test also catches
    // NaN, which fails both comparisons.
    if (!(r >= -32768.0 && r <= 32767.0)) throw ProgramEnd{EndReason::overflow};
    return static_cast<std::int16_t>(r);
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/actors/numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ground/program_end.h"

namespace zumi {
namespace {

// Checks the two number conversions the game relies on: numeric_value, which reads a number from
// the start of a text, and round_to_integer, which turns a double into a 16-bit integer. Reading
// takes the longest valid start, so "1e" gives 1, and a text without a number gives 0. Rounding
// ends the program with an overflow when the rounded result does not fit.
TEST(NumericValue, ReadsTheNumberAtTheStartOfAText) {
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"3", 3},      {"x", 0},     {"", 0},          {std::string{'\0', 72}, 0},  // an extended key
        {"0", 0},      {"9", 9},     {"07", 7},        {"59", 59},
        {" \t\n12", 12}, {"12ab", 12}, {"-4", -4},      {"+5", 5},
        {"2.5", 2.5},  {".5", 0.5},  {"1e3", 1000},    {"1e", 1},
        {"+", 0},      {"-.", 0},    {"\x03", 0},      {"1 2", 1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(numeric_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(RoundToInteger, HalvesGoAwayFromZero) {
    struct Case {
        double x;
        std::int16_t result;
    };
    // The last value is the largest double below 0.5; adding 0.5 and cutting off would wrongly
    // give 1. The values 32767.4 and -32768.4 are fractions past the limits but still round to
    // them.
    for (const Case c : {Case{0.5, 1}, Case{-0.5, -1}, Case{2.5, 3}, Case{-2.5, -3}, Case{0.49, 0},
                         Case{-0.49, 0}, Case{0.0, 0}, Case{1.5, 2}, Case{32767.4, 32767},
                         Case{-32768.4, -32768}, Case{0.49999999999999994, 0}}) {
        EXPECT_EQ(round_to_integer(c.x), c.result) << c.x;
    }
    // A draw of the generator rounds to its top bit.
    EXPECT_EQ(round_to_integer(8388608.0f / 16777216.0f), 1);
    // One step of 1/16777216 below one half, which a float holds exactly, already rounds to 0.
    EXPECT_EQ(round_to_integer(8388607.0f / 16777216.0f), 0);
}

TEST(RoundToInteger, OverflowsOutsideSixteenBits) {
    // The range is judged after rounding: 32767.5 becomes 32768 and -32768.5 becomes -32769, both
    // just outside.
    for (const double x : {32767.5, 32768.0, -32768.5, -40000.0, 1e10}) {
        try {
            round_to_integer(x);
            // Reached only when the call returns normally, so a lost overflow is reported and the
            // other values are still tried.
            ADD_FAILURE() << x << " did not overflow";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.why, EndReason::overflow) << x;
        }
    }
}

}  // namespace
}  // namespace zumi

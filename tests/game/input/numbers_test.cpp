// SPDX-License-Identifier: MIT
#include "game/input/numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ground/program_end.h"
#include "game/input/random.h"

namespace zumi {
namespace {

// Checks how times, typed numbers and rounded values come out, and pins the random generator to an
// exact sequence. The rounding cases sit in pairs on both sides of a half, so a wrong tie rule or
// a wrong limit fails on one of them. The generator cases compare state() and random_unit() with
// next_state, a second copy of the recurrence that has to change together with the generator.
constexpr std::int64_t at(int h, int m, int s, int cc) { return ((h * 60LL + m) * 60 + s) * 100 + cc; }

TEST(TimeOfDay, RoundsHundredthsToTheNearestSecondWithoutWrappingTheHour) {
    struct Case {
        std::int64_t hundredths;
        std::string_view text;
    };
    // 09:05:07.50 is 3270750 hundredths, which rounds up to 32708 seconds. The last half second of
    // the day becomes 86400 seconds and reads 24:00:00, not 00:00:00.
    for (const Case c : {Case{at(9, 5, 7, 49), "09:05:07"}, Case{at(9, 5, 7, 50), "09:05:08"},
                         Case{at(9, 59, 59, 50), "10:00:00"}, Case{at(23, 59, 59, 49), "23:59:59"},
                         Case{at(23, 59, 59, 50), "24:00:00"}, Case{at(0, 0, 0, 0), "00:00:00"},
                         Case{at(10, 59, 59, 99), "11:00:00"}, Case{at(12, 0, 0, 0), "12:00:00"}}) {
        EXPECT_EQ(time_of_day(c.hundredths), c.text) << c.hundredths;
    }
}

// The longest prefix that forms a number counts, after leading blanks, tabs and line feeds: "1e"
// gives 1 because the exponent has no digits. Without any number the value is 0, not an error.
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
    // 0.49999999999999994 is the double just below a half; adding 0.5 to it gives exactly 1.0, so
    // rounding by adding and truncating would wrongly return 1.
    for (const Case c : {Case{0.5, 1}, Case{-0.5, -1}, Case{2.5, 3}, Case{-2.5, -3}, Case{0.49, 0},
                         Case{-0.49, 0}, Case{0.0, 0}, Case{1.5, 2}, Case{32767.4, 32767},
                         Case{-32768.4, -32768}, Case{0.49999999999999994, 0}}) {
        EXPECT_EQ(round_to_integer(c.x), c.result) << c.x;
    }
    // A draw of the generator rounds to its top bit.
    EXPECT_EQ(round_to_integer(8388608.0f / 16777216.0f), 1);
    EXPECT_EQ(round_to_integer(8388607.0f / 16777216.0f), 0);
}

TEST(RoundToInteger, OverflowsOutsideSixteenBits) {
    // The limit applies after rounding: 32767.5 becomes 32768 and overflows, while 32767.4 still
    // fits.
    for (const double x : {32767.5, 32768.0, -32768.5, -40000.0, 1e10}) {
        try {
            round_to_integer(x);
            ADD_FAILURE() << x << " did not overflow";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.why, EndReason::overflow) << x;
        }
    }
}

// The generator written out once more, from its constants.
std::uint32_t next_state(std::uint32_t s) { return (214013u * s + 1744579u) & 0xFFFFFFu; }

// From state 5 the step gives 214013 * 5 + 1744579 = 2814644, which is below 2^24, so the mask
// changes nothing here.
TEST(Random, FirstDrawFromTheStartState) {
    Random r;
    EXPECT_EQ(r.state(), 5u);
    EXPECT_FLOAT_EQ(r.random_unit(), 2814644.0f / 16777216.0f);
    EXPECT_EQ(r.state(), 2814644u);
}

TEST(Random, SeedingAtTheStartWith0LeavesState5) {
    Random r;
    r.seed_random(0);
    EXPECT_EQ(r.state(), 5u);
    EXPECT_EQ(r.random_unit(), 2814644.0f / 16777216.0f);
}

TEST(Random, SeedSetsTheUpperSixteenBitsAndKeepsTheLowByte) {
    struct Case {
        std::int16_t seed;
        std::uint32_t upper;
    };
    // The low byte after one draw is 180, so seed 3600 gives 3600 * 256 + 180 = 921780. Negative
    // seeds count as their 16-bit pattern.
    for (const Case c : {Case{3600, 3600}, Case{11879, 11879}, Case{-1, 0xFFFF}, Case{-32768, 0x8000}}) {
        Random r;
        r.random_unit();  // low byte now 2814644 mod 256
        r.seed_random(c.seed);
        EXPECT_EQ(r.state(), c.upper * 256 + 2814644u % 256) << c.seed;
    }
}

TEST(Random, DrawsFollowTheGeneratorAndRepeatForTheSameSeed) {
    Random a, b;
    a.seed_random(3604);
    b.seed_random(3604);
    std::uint32_t s = 3604u * 256 + 5;
    for (int i = 0; i < 1000; ++i) {
        s = next_state(s);
        const float u = a.random_unit();
        ASSERT_EQ(a.state(), s);
        ASSERT_EQ(u, static_cast<float>(s) / 16777216.0f);  // exact in single precision
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        ASSERT_EQ(b.random_unit(), u);
    }
}

}  // namespace
}  // namespace zumi

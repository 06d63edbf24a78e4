// SPDX-License-Identifier: MIT
#include "game/state/random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zumi {
namespace {

// The generator written out once more, from its constants.
std::uint32_t next_state(std::uint32_t s) { return (214013u * s + 1744579u) & 0xFFFFFFu; }

TEST(Random, FirstDrawFromTheStartState) {
    Random r;
    EXPECT_EQ(r.state(), 5u);
    // 214013 * 5 + 1744579 = 2814644, still below 2^24, so the mask changes nothing in this first
    // draw.
    EXPECT_FLOAT_EQ(r.random_unit(), 2814644.0f / 16777216.0f);
    EXPECT_EQ(r.state(), 2814644u);
}

TEST(Random, SeedingAtTheStartWith0LeavesState5) {
    Random r;
    r.seed_random(0);
    // Seed 0 clears the upper bits and keeps the low byte, which is 5 at the start.
    EXPECT_EQ(r.state(), 5u);
    EXPECT_EQ(r.random_unit(), 2814644.0f / 16777216.0f);
}

TEST(Random, SeedSetsTheUpperSixteenBitsAndKeepsTheLowByte) {
    struct Case {
        std::int16_t seed;
        std::uint32_t upper;
    };
    // Negative seeds count as their 16-bit pattern, so -1 sets 0xFFFF. The low byte kept is 180:
    // seed 3600 gives 3600 * 256 + 180 = 921780.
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
        // The state has at most 24 bits, which a float holds in full, and dividing by 2^24 changes
        // only the exponent, so strict equality is right here.
        ASSERT_EQ(u, static_cast<float>(s) / 16777216.0f);  // exact in single precision
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        ASSERT_EQ(b.random_unit(), u);
    }
}

}  // namespace
}  // namespace zumi

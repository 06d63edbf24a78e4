// SPDX-License-Identifier: MIT
#pragma once
// The game's 24-bit linear congruential generator.
#include <cstdint>

namespace zumi {

class Random {
public:
    // Advances the state and returns it as a number in [0, 1).
    float random_unit();
    // The 16-bit pattern of n becomes the upper two bytes of the state.
    void seed_random(std::int16_t n);
    std::uint32_t state() const { return state_; }
    void restore(std::uint32_t state) { state_ = state; }

private:
    std::uint32_t state_ = 5;
};

}  // namespace zumi

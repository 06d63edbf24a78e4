// SPDX-License-Identifier: MIT
#include "game/state/random.h"

namespace zumi {

namespace {
// Both functions work on one 24-bit state, which a float holds exactly, so the quotient stays
// below 1.
constexpr std::uint32_t modulus = 1u << 24;
}

float Random::random_unit() {
    state_ = static_cast<std::uint32_t>((214013ull * state_ + 1744579ull) % modulus);
    return static_cast<float>(state_) / static_cast<float>(modulus);
}

void Random::seed_random(std::int16_t n) {
    // The low byte survives, so equal seeds can start different sequences.
    state_ = static_cast<std::uint32_t>(static_cast<std::uint16_t>(n)) * 256u + state_ % 256u;
}

}  // namespace zumi

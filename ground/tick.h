// SPDX-License-Identifier: MIT
#pragma once
// Virtual time, in ticks of the PC timer's 1193180 Hz input clock.
#include <cstdint>
#include <limits>

namespace zumi {

using Tick = std::uint64_t;
inline constexpr Tick ticks_per_second = 1193180;
inline constexpr Tick no_limit = std::numeric_limits<Tick>::max();

inline constexpr std::int64_t hundredths_per_day = 24LL * 60 * 60 * 100;

}  // namespace zumi

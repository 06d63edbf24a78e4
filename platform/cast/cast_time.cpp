// SPDX-License-Identifier: MIT
#include "platform/cast/cast_time.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace zumi::cast_time {

namespace {
constexpr std::uint64_t nanoseconds_per_second = 1'000'000'000;

// Through to_chars, much the quicker, where the C++ library has it for doubles.
char* put_double_seconds(char* out, Tick t) {
    const double seconds = static_cast<double>(t) / ticks_per_second;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::to_chars(out, out + 32, seconds, std::chars_format::fixed, 6).ptr;
#else
    return out + std::snprintf(out, 33, "%.6f", seconds);
#endif
}
}  // namespace

// Whole numbers while the product fits in 64 bits (some four hours of the game): there the two
// forms agree to the last place, and the whole numbers are many times quicker.
std::chrono::nanoseconds since_start(Tick t) {
    if (t < std::numeric_limits<std::uint64_t>::max() / nanoseconds_per_second)
        return std::chrono::nanoseconds(static_cast<std::int64_t>(t * nanoseconds_per_second / ticks_per_second));
    return std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<long double>(t) * 1e9L / ticks_per_second));
}
Tick tick_at(std::chrono::nanoseconds since) {
    const auto ns = static_cast<std::uint64_t>(since.count());
    if (ns < std::numeric_limits<std::uint64_t>::max() / ticks_per_second) return ns * ticks_per_second / nanoseconds_per_second;
    return static_cast<Tick>(static_cast<long double>(since.count()) * ticks_per_second / 1e9L);
}

// The exact microseconds rounded in whole numbers, where they are far enough from halfway for
// the double's own rounding (at most 2^-53 of it) to fall on the same side; otherwise by the
// double.
char* put_seconds(char* out, Tick t) {
    constexpr std::uint64_t micro = 1'000'000;
    if (t >= std::numeric_limits<std::uint64_t>::max() / (2 * micro)) return put_double_seconds(out, t);
    const std::uint64_t whole = t * micro / ticks_per_second;
    const std::uint64_t twice_rest = 2 * (t * micro % ticks_per_second);
    const std::uint64_t from_half = twice_rest > ticks_per_second ? twice_rest - ticks_per_second : ticks_per_second - twice_rest;
    if (from_half <= ((t * 2 * micro) >> 53) + 1) return put_double_seconds(out, t);
    const std::uint64_t rounded = whole + (twice_rest > ticks_per_second ? 1 : 0);
    out = std::to_chars(out, out + 20, rounded / micro).ptr;
    *out++ = '.';
    std::uint64_t fraction = rounded % micro;
    for (int i = 5; i >= 0; --i, fraction /= 10) out[i] = static_cast<char>('0' + fraction % 10);
    return out + 6;
}

}  // namespace zumi::cast_time

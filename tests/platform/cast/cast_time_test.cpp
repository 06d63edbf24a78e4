// SPDX-License-Identifier: MIT
// A cast's times in whole numbers against the floating-point forms they stand in for, where the
// two are nearest to parting: at the halves of a microsecond and where the products leave 64 bits.
#include "platform/cast/cast_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace zumi {
namespace {

std::string printf_seconds(Tick t) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(t) / ticks_per_second);
    return text;
}
std::string put_seconds(Tick t) {
    char text[40];
    return {text, cast_time::put_seconds(text, t)};
}

// Ticks around each of `count` points from `first`, `step` apart: a few on either side.
void add_around(std::vector<Tick>& ticks, Tick first, Tick step, int count, int reach) {
    for (int i = 0; i < count; ++i) {
        const Tick centre = first + static_cast<Tick>(i) * step;
        for (int d = -reach; d <= reach; ++d) {
            if (d >= 0 || centre >= static_cast<Tick>(-d)) ticks.push_back(centre + static_cast<Tick>(d));
        }
    }
}

TEST(CastTime, SecondsAreWrittenAsPrintfWritesTheDouble) {
    std::vector<Tick> ticks;
    add_around(ticks, 0, 1, 1, 300'000);  // every tick of the first quarter second
    // The ticks nearest the half of every 99991st microsecond of the first five hours, and
    // beyond where whole numbers hold (the double's own then), and the largest ticks.
    constexpr std::uint64_t micro = 1'000'000;
    for (std::uint64_t us = 0; us < 5ull * 3600 * micro; us += 99'991) {
        const Tick half = (2 * us + 1) * ticks_per_second / (2 * micro);
        add_around(ticks, half, 1, 1, 2);
    }
    // A microsecond's half is never met exactly: the nearest a tick comes is 10 / rate of a
    // microsecond off. From a day or so on, the double's own error is larger than that.
    for (Tick from = 1; from < (Tick{1} << 44); from *= 3) {
        int found = 0;
        for (Tick t = from; found < 4; ++t) {
            const std::uint64_t rest = t * micro % ticks_per_second;
            if (rest == ticks_per_second / 2 - 10 || rest == ticks_per_second / 2 + 10) {
                ticks.push_back(t);
                ++found;
            }
        }
    }
    const Tick whole_limit = std::numeric_limits<std::uint64_t>::max() / (2 * micro);
    add_around(ticks, whole_limit, 1, 1, 1000);
    add_around(ticks, Tick{1} << 53, 1, 1, 100);
    add_around(ticks, std::numeric_limits<Tick>::max() - 100, 1, 1, 100);
    for (const Tick t : ticks) {
        ASSERT_EQ(put_seconds(t), printf_seconds(t)) << "tick " << t;
    }
}

TEST(CastTime, NanosecondsAndTicksRoundDownAsTheLongDoubleSums) {
    const auto long_double_since = [](Tick t) {
        return static_cast<std::int64_t>(static_cast<long double>(t) * 1e9L / ticks_per_second);
    };
    const auto long_double_tick = [](std::int64_t ns) {
        return static_cast<Tick>(static_cast<long double>(ns) * ticks_per_second / 1e9L);
    };
    std::vector<Tick> ticks;
    add_around(ticks, 0, 1, 1, 200'000);
    add_around(ticks, 0, 1'193'179, 20'000, 2);  // about every second of the first five hours
    add_around(ticks, std::numeric_limits<std::uint64_t>::max() / 1'000'000'000, 1, 1, 1000);
    for (const Tick t : ticks) {
        const auto since = cast_time::since_start(t);
        ASSERT_EQ(since.count(), long_double_since(t)) << "tick " << t;
        ASSERT_EQ(cast_time::tick_at(since), long_double_tick(since.count())) << "tick " << t;
        ASSERT_EQ(cast_time::tick_at(since + std::chrono::nanoseconds(1)),
                  long_double_tick(since.count() + 1)) << "tick " << t;
    }
    const auto ns_limit = static_cast<std::int64_t>(std::numeric_limits<std::uint64_t>::max() / ticks_per_second);
    for (std::int64_t ns = ns_limit - 1000; ns <= ns_limit + 1000; ++ns) {
        ASSERT_EQ(cast_time::tick_at(std::chrono::nanoseconds(ns)), long_double_tick(ns)) << "ns " << ns;
    }
}

}  // namespace
}  // namespace zumi

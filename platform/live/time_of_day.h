// SPDX-License-Identifier: MIT
#pragma once
// The local time of day, where a live game starts its clock of the day.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace zumi {

// The local time of day in hundredths of a second.
inline std::int64_t hundredths_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::int64_t in_day = (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
    return in_day * 100 + ms % 1000 / 10;
}

}  // namespace zumi

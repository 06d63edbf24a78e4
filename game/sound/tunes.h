// SPDX-License-Identifier: MIT
#pragma once
// The game's tunes, in the note language of play_music.
#include <string_view>

namespace zumi::tunes {

inline constexpr std::string_view intro = "mbt399o3l8eggl16gagl8ecp8eggegcdel16cl8edcc";
inline constexpr std::string_view dot = "t255mbl64o2afgao4d";
inline constexpr std::string_view power_pill = "mbl64abceabceebceabceagaa";
inline constexpr std::string_view death = "mbl8t255o4fego3abcdefgo0l1g-g";
inline constexpr std::string_view ghost_eaten = "mbl8t255o4fego3abcdefgo0l1";
inline constexpr std::string_view fanfare = "MBT155L26O3CCC16CC8CC8CC8EG8EG8EG8EG8EG8EC1";

}  // namespace zumi::tunes

// SPDX-License-Identifier: MIT
#pragma once
// The PC's text colours by name. A foreground of 16 or more blinks.
namespace zumi::colour {

inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int light_grey = 7;
inline constexpr int light_blue = 9;
inline constexpr int light_green = 10;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;

inline constexpr int blink = 16;
inline constexpr int blinking_green = blink + light_green;  // the pills and the frightened ghosts

}  // namespace zumi::colour

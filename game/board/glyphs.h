// SPDX-License-Identifier: MIT
#pragma once
// What the codes on the board mean, and where a board cell lies on the screen.
#include <cstdint>

namespace zumi {

namespace glyph {
inline constexpr int player = 1;
inline constexpr int dark_face = 2;
inline constexpr int eaten_picture = dark_face;  // shown where a ghost is eaten
inline constexpr int first_ghost = 3;    // ghosts are 3 to 6: actor index + 1
inline constexpr int last_ghost = 6;
inline constexpr int blank = 32;
inline constexpr int dot = 249;
inline constexpr int caught_picture = 168;  // shown where the player is caught
inline constexpr int tunnel = 196;
}  // namespace glyph

inline constexpr int tunnel_row = 12;

// Board x runs 0..39 and stands in the odd screen columns.
inline constexpr int last_x = 39;
constexpr int screen_column(int x) { return 2 * x + 1; }

constexpr bool is_free(int code) { return code == glyph::blank || code == glyph::dot; }
constexpr bool is_ghost(int code) { return code >= glyph::first_ghost && code <= glyph::last_ghost; }
// Pills, and frightened ghosts, are told apart by their blinking attribute alone.
constexpr bool is_blinking(int attribute) { return attribute > 7; }

}  // namespace zumi

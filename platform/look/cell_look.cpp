// SPDX-License-Identifier: MIT
#include "platform/look/cell_look.h"

#include "game/screen/cp437.h"

namespace zumi {

namespace {
// The PC's colour order (blue first) in the terminal's (red first).
constexpr std::int16_t terminal_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

CellLook cell_look(const Cell& cell, const LookRules& rules) {
    const int foreground = cell.attribute & 15;
    const int background = (cell.attribute >> 4) & 7;
    const bool blinks = (cell.attribute & blink_bit) != 0;
    const bool hidden = blinks && !rules.blink_shown && !rules.steady;
    CellLook look;
    look.picture = hidden ? U' ' : cp437_unicode(cell.glyph);
    look.underline = blinks && rules.steady;
    if (rules.colours >= 16) {
        look.foreground = static_cast<std::int16_t>(terminal_colour[foreground & 7] + (foreground & 8));
        look.background = static_cast<std::int16_t>(terminal_colour[background] + (rules.intense_backgrounds ? 8 : 0));
    } else if (rules.colours >= 8) {
        look.foreground = terminal_colour[foreground & 7];
        look.background = terminal_colour[background];
        look.bold = (foreground & 8) != 0;
    } else {
        // Black, normal and bright, as a monochrome adapter shows them; a background lights the
        // cell up as reverse video.
        look.reverse = background != 0;
        look.bold = (foreground & 8) != 0;
        if (foreground == 0 && !look.reverse) look.picture = U' ';
    }
    return look;
}

}  // namespace zumi

#pragma once
// The console's cells drawn on the terminal of a session: code page 437 as Unicode pictures, the
// attribute byte as colours (or as bold and reverse video on a monochrome display), blinking
// done here at the VGA's rate. Only cells that look different from the last drawing go out.
#include <array>
#include <cstdint>

#include "game/screen/screen.h"

namespace zumi {

class TerminalSession;

// How one cell shows on the terminal.
struct CellLook {
    char32_t picture = U' ';
    std::int16_t foreground = -1;  // terminal colour numbers; -1 on a monochrome display
    std::int16_t background = -1;
    bool bold = false;
    bool reverse = false;

    bool operator==(const CellLook&) const = default;
};

// How the attribute bytes become looks: the terminal's colour count (0 for a monochrome
// display), whether the blinking cells are in their shown half, and the intense-background
// request of the screen.
struct LookRules {
    int colours = 0;
    bool blink_shown = true;
    bool intense_backgrounds = false;
};

CellLook cell_look(const Cell& cell, const LookRules& rules);

class TerminalDisplay {
public:
    // colour: draw in colours (the terminal has them and the display kind is colour).
    TerminalDisplay(TerminalSession& session, bool colour);

    // True when the terminal holds the whole 80 by 25 screen.
    bool fits() const;
    // Draws the cells whose look changed; the screen stands centred in a larger terminal.
    void draw(const Screen& screen, bool blink_shown);
    // Some cell blinks, as of the last drawing.
    bool blinking() const { return blinking_; }
    // The terminal's contents are unknown (a new size): the next drawing repaints everything.
    void repaint();
    // In place of the game: the size the game needs and the size the terminal has.
    void show_too_small();

private:
    TerminalSession& session_;
    int colours_;
    std::array<CellLook, Screen::rows * Screen::columns> shown_{};
    bool stale_ = true;
    bool blinking_ = false;
};

}  // namespace zumi

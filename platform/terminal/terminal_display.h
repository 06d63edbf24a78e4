#pragma once
// The console's cells drawn on the terminal of a session, each as its look; blinking done here
// at the VGA's rate. Only cells that look different from the last drawing go out.
#include <array>
#include <cstdint>

#include "game/screen/screen.h"
#include "platform/look/cell_look.h"

namespace zumi {

class TerminalSession;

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

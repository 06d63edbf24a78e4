// SPDX-License-Identifier: MIT
#pragma once
// The console's cells drawn on the terminal of a session: code page 437 as Unicode pictures, the
// attribute byte as colours (or as bold and reverse video on a monochrome display), blinking
// done here at the VGA's rate, or not at all on a steady display. Over the cells the display
// may lay a panel of its own (the pause), and below them, where the terminal has a row to
// spare, a line of hints; neither touches the game's cells. A terminal of fewer than 25 rows
// shows the screen less rows that carry nothing. Only cells that look different
// from the last drawing go out.
#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/screen/screen.h"
#include "platform/look/cell_look.h"
#include "platform/view/fitted_rows.h"
#include "platform/view/pause_panel.h"

namespace zumi {

class TerminalSession;

class TerminalDisplay {
public:
    // colour: draw in colours (the terminal has them and the display kind is colour);
    // steady: blinking cells do not blink.
    TerminalDisplay(TerminalSession& session, bool colour, bool steady);

    // True when the terminal holds the screen as it stands, with its panel: 80 columns, and
    // 25 rows less rows that carry nothing.
    bool fits(const Screen& screen) const;
    // Draws the cells whose look changed; the screen stands centred in a larger terminal.
    // False, with nothing drawn, when the screen does not fit.
    bool draw(const Screen& screen, bool blink_shown);
    // Some cell blinks, as of the last drawing.
    bool blinking() const { return blinking_; }
    // The terminal's contents are unknown (a new size): the next drawing repaints everything.
    void repaint();
    // In place of the game: the size the game needs and the size the terminal has.
    void show_too_small();

    // A panel over the middle of the screen from the next drawing on, until hidden.
    void show_panel(std::vector<std::string> lines);
    void hide_panel();
    // A small panel near the top of the board, where no other panel stands, until hidden.
    void show_note(std::vector<std::string> lines);
    void hide_note();
    // The line of hints has a row below the screen.
    bool has_hint_row() const;
    // The line drawn below the screen when the terminal has a row for it.
    void set_hint(std::string hint);
    // The text as standard output shows it after the session, in the colours of `attribute`
    // when the display has colours (the terminal's own sequences, taken while the session is open).
    std::string in_colour(std::string_view text, std::uint8_t attribute) const;

private:
    // The cells as they are drawn (the panel laid over the game's) and the rows left out.
    struct Frame {
        ScreenCells cells;
        RowsLeftOut left_out;
    };
    std::optional<Frame> frame(const Screen& screen) const;
    void draw_hint(int row);

    TerminalSession& session_;
    int colours_;
    bool steady_;
    std::array<CellLook, Screen::rows * Screen::columns> shown_{};  // by terminal line and column
    std::vector<std::string> panel_;
    std::vector<std::string> note_;
    std::string hint_;
    int lines_ = 0;  // the terminal rows the screen took at the last drawing
    bool stale_ = true;
    bool blinking_ = false;
};

}  // namespace zumi

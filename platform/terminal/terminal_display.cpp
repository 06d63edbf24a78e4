#include "platform/terminal/terminal_display.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "game/screen/cp437.h"
#include "platform/terminal/terminal_session.h"

namespace zumi {

namespace {

// The PC's colour order (blue first) in the terminal's (red first).
constexpr std::int16_t terminal_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

int top_row(int rows) { return std::max(0, (rows - Screen::rows) / 2); }
int left_column(int columns) { return std::max(0, (columns - Screen::columns) / 2); }

}  // namespace

CellLook cell_look(const Cell& cell, const LookRules& rules) {
    const int foreground = cell.attribute & 15;
    const int background = (cell.attribute >> 4) & 7;
    const bool hidden = (cell.attribute & 128) != 0 && !rules.blink_shown;
    CellLook look;
    look.picture = hidden ? U' ' : cp437_unicode(cell.glyph);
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

TerminalDisplay::TerminalDisplay(TerminalSession& session, bool colour)
    : session_(session), colours_(colour ? session.colours() : 0) {
    if (colours_ < 8) colours_ = 0;
    if (colours_ > 0) start_color();
}

bool TerminalDisplay::fits() const {
    return session_.rows() >= Screen::rows && session_.columns() >= Screen::columns;
}

void TerminalDisplay::draw(const Screen& screen, bool blink_shown) {
    if (!fits()) return;
    const LookRules rules{colours_, blink_shown, screen.intense_backgrounds()};
    const int top = top_row(session_.rows());
    const int left = left_column(session_.columns());
    bool changed = false;
    blinking_ = false;
    for (int r = 1; r <= Screen::rows; ++r) {
        for (int c = 1; c <= Screen::columns; ++c) {
            const Cell& cell = screen.cell(r, c);
            blinking_ = blinking_ || (cell.attribute & 128) != 0;
            const CellLook look = cell_look(cell, rules);
            CellLook& shown = shown_[static_cast<std::size_t>((r - 1) * Screen::columns + c - 1)];
            if (!stale_ && look == shown) continue;
            shown = look;
            changed = true;
            attr_t attributes = A_NORMAL;
            if (look.bold) attributes |= A_BOLD;
            if (look.reverse) attributes |= A_REVERSE;
            const int pair = colours_ > 0 ? alloc_pair(look.foreground, look.background) : 0;
            const wchar_t text[2] = {static_cast<wchar_t>(look.picture), L'\0'};
            cchar_t glyph;
            setcchar(&glyph, text, attributes, static_cast<short>(std::max(pair, 0)), nullptr);
            mvwadd_wch(stdscr, top + r - 1, left + c - 1, &glyph);
        }
    }
    stale_ = false;
    if (changed) {
        wnoutrefresh(stdscr);
        doupdate();
    }
}

void TerminalDisplay::repaint() {
    stale_ = true;
    werase(stdscr);
    clearok(curscr, TRUE);
}

void TerminalDisplay::show_too_small() {
    const std::string lines[] = {
        "ZUMI-DOX needs a terminal of " + std::to_string(Screen::columns) + "x" + std::to_string(Screen::rows) + ".",
        "This one is " + std::to_string(session_.columns()) + "x" + std::to_string(session_.rows()) + ".",
        "Make it larger to go on (Ctrl-\\ quits).",
    };
    repaint();
    const int rows = session_.rows();
    const int columns = session_.columns();
    const int first = std::max(0, (rows - 3) / 2);
    for (int i = 0; i < 3; ++i) {
        const std::string& text = lines[i];
        const int at = std::max(0, (columns - static_cast<int>(text.size())) / 2);
        mvwaddnstr(stdscr, first + i, at, text.c_str(), columns - at);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace zumi

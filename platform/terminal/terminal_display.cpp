#include "platform/terminal/terminal_display.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "platform/terminal/terminal_session.h"

namespace zumi {

namespace {

int top_row(int rows) { return std::max(0, (rows - Screen::rows) / 2); }
int left_column(int columns) { return std::max(0, (columns - Screen::columns) / 2); }

}  // namespace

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

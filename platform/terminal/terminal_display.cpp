// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_display.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "platform/terminal/terminal_session.h"
#include "platform/view/fitted_rows.h"

namespace zumi {

namespace {

// The first terminal row of a screen shown in `lines` rows.
int top_row(int rows, int lines) { return std::max(0, (rows - lines) / 2); }
int left_column(int columns) { return std::max(0, (columns - Screen::columns) / 2); }

// The panel in bright white on blue: bold and reverse video on a monochrome display.
constexpr std::uint8_t panel_attribute = 0x1F;

// The terminal's string for a capability, or null when it has none.
const char* capability(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

}  // namespace

void lay_panel(ScreenCells& cells, const std::vector<std::string>& lines) {
    std::size_t text_width = 0;
    for (const std::string& line : lines) text_width = std::max(text_width, line.size());
    // A frame, and a blank column on each side of the text and a blank row above and below it.
    const int inner = std::min(static_cast<int>(text_width) + 4, Screen::columns - 2);
    const int inner_rows = std::min(static_cast<int>(lines.size()) + 2, Screen::rows - 2);
    const int top = (Screen::rows - inner_rows - 2) / 2 + 1;
    const int left = (Screen::columns - inner - 2) / 2 + 1;
    const auto put = [&](int r, int c, char glyph) {
        cells[static_cast<std::size_t>((r - 1) * Screen::columns + c - 1)] =
            Cell{static_cast<std::uint8_t>(glyph), panel_attribute};
    };
    const int bottom = top + inner_rows + 1;
    const int right = left + inner + 1;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const bool edge_row = r == top || r == bottom;
            const bool edge_column = c == left || c == right;
            char glyph = ' ';
            if (edge_row && edge_column) glyph = static_cast<char>(r == top ? (c == left ? 201 : 187) : (c == left ? 200 : 188));
            else if (edge_row) glyph = static_cast<char>(205);
            else if (edge_column) glyph = static_cast<char>(186);
            put(r, c, glyph);
        }
    }
    // The first line is the title, centred; the others stand in a column under it.
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < inner_rows - 2; ++i) {
        const std::string_view text = std::string_view(lines[i]).substr(0, static_cast<std::size_t>(inner - 2));
        const int width = i == 0 ? static_cast<int>(text.size()) : static_cast<int>(text_width);
        const int at = left + 1 + (inner - width) / 2;
        for (std::size_t k = 0; k < text.size(); ++k) put(top + 2 + static_cast<int>(i), at + static_cast<int>(k), text[k]);
    }
}

TerminalDisplay::TerminalDisplay(TerminalSession& session, bool colour, bool steady)
    : session_(session), colours_(colour ? session.colours() : 0), steady_(steady) {
    if (colours_ < 8) colours_ = 0;
    if (colours_ > 0) start_color();
}

std::optional<TerminalDisplay::Frame> TerminalDisplay::frame(const Screen& screen) const {
    if (session_.columns() < Screen::columns) return std::nullopt;
    Frame frame{cells_of(screen), {}};
    if (!panel_.empty()) lay_panel(frame.cells, panel_);
    const std::optional<RowsLeftOut> left_out = rows_left_out(frame.cells, session_.rows());
    if (!left_out) return std::nullopt;
    frame.left_out = *left_out;
    return frame;
}

bool TerminalDisplay::fits(const Screen& screen) const { return frame(screen).has_value(); }

bool TerminalDisplay::draw(const Screen& screen, bool blink_shown) {
    const std::optional<Frame> frame = this->frame(screen);
    if (!frame) return false;
    const int lines = Screen::rows - static_cast<int>(frame->left_out.count());
    if (lines != lines_) {
        // The screen stands centred anew: what was drawn around it must go.
        repaint();
        lines_ = lines;
    }
    const LookRules rules{colours_, blink_shown, screen.intense_backgrounds(), steady_};
    const int top = top_row(session_.rows(), lines);
    const int left = left_column(session_.columns());
    bool changed = stale_;
    if (stale_) draw_hint(top + lines);
    blinking_ = false;
    int line = 0;
    for (int r = 1; r <= Screen::rows; ++r) {
        if (frame->left_out.test(static_cast<std::size_t>(r - 1))) continue;
        for (int c = 1; c <= Screen::columns; ++c) {
            const Cell& cell = frame->cells[static_cast<std::size_t>((r - 1) * Screen::columns + c - 1)];
            blinking_ = blinking_ || ((cell.attribute & blink_bit) != 0 && !steady_);
            const CellLook look = cell_look(cell, rules);
            CellLook& shown = shown_[static_cast<std::size_t>(line * Screen::columns + c - 1)];
            if (!stale_ && look == shown) continue;
            shown = look;
            changed = true;
            attr_t attributes = A_NORMAL;
            if (look.bold) attributes |= A_BOLD;
            if (look.reverse) attributes |= A_REVERSE;
            if (look.underline) attributes |= A_UNDERLINE;
            const int pair = colours_ > 0 ? alloc_pair(look.foreground, look.background) : 0;
            const wchar_t text[2] = {static_cast<wchar_t>(look.picture), L'\0'};
            cchar_t glyph;
            setcchar(&glyph, text, attributes, static_cast<short>(std::max(pair, 0)), nullptr);
            mvwadd_wch(stdscr, top + line, left + c - 1, &glyph);
        }
        ++line;
    }
    stale_ = false;
    if (changed) {
        wnoutrefresh(stdscr);
        doupdate();
    }
    return true;
}

void TerminalDisplay::repaint() {
    stale_ = true;
    lines_ = 0;
    werase(stdscr);
    clearok(curscr, TRUE);
}

void TerminalDisplay::show_panel(std::vector<std::string> lines) { panel_ = std::move(lines); }

void TerminalDisplay::hide_panel() { panel_.clear(); }

void TerminalDisplay::set_hint(std::string hint) {
    hint_ = std::move(hint);
    stale_ = true;
}

void TerminalDisplay::draw_hint(int row) {
    if (row >= session_.rows()) return;
    // A shorter line over a longer one leaves nothing of it.
    wmove(stdscr, row, 0);
    wclrtoeol(stdscr);
    const int columns = session_.columns();
    const int at = std::max(0, (columns - static_cast<int>(hint_.size())) / 2);
    mvwaddnstr(stdscr, row, at, hint_.c_str(), columns - at);
}

std::string TerminalDisplay::in_colour(std::string_view text, std::uint8_t attribute) const {
    const char* foreground = capability("setaf");
    const char* reset = capability("sgr0");
    if (colours_ == 0 || text.empty() || foreground == nullptr || reset == nullptr) return std::string(text);
    // The colour of the letters; the normal screen keeps its own background.
    const CellLook look = cell_look(Cell{'x', attribute}, LookRules{colours_});
    if (look.foreground == COLOR_BLACK) return std::string(text);  // unseen on most normal screens
    std::string coloured;
    if (const char* bold = capability("bold"); look.bold && bold != nullptr) coloured += bold;
    coloured += tiparm(foreground, look.foreground);
    coloured += text;
    coloured += reset;
    return coloured;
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

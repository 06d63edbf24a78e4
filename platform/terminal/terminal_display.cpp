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
// At 100 columns the 80-column screen starts at column 10. A narrower terminal gives 0 rather than
// a negative column.
int left_column(int columns) { return std::max(0, (columns - Screen::columns) / 2); }

// The note stands below the maze's top border, over the board's first rows.
constexpr int note_top = 2;

// The terminal's string for a capability, or null when it has none.
const char* capability(const char* name) {
    const char* s = tigetstr(name);
    // terminfo answers -1 for a name that is not a string capability and null for one the terminal
    // lacks; callers need test only for null.
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalSession& session, bool colour, bool steady)
    : session_(session), colours_(colour ? session.colours() : 0), steady_(steady) {
    // Fewer than 8 colours count as none, so the looks and the colour pairs below take the
    // monochrome way.
    if (colours_ < 8) colours_ = 0;
    if (colours_ > 0) start_color();
}

std::optional<TerminalDisplay::Frame> TerminalDisplay::frame(const Screen& screen) const {
    if (session_.columns() < Screen::columns) return std::nullopt;
    Frame frame{cells_of(screen), {}};
    // The panel outranks the note. Either is laid before the rows are judged, so a row it covers
    // counts with its text on it.
    if (!panel_.empty()) lay_panel(frame.cells, panel_);
    else if (!note_.empty()) lay_panel(frame.cells, note_, note_top);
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
    // repaint() zeroes lines_, so the first drawing after one also lands here; the new count must
    // be stored after the call.
    if (lines != lines_) {
        // The screen stands centred anew: what was drawn around it must go.
        repaint();
        lines_ = lines;
    }
    const LookRules rules{colours_, blink_shown, screen.intense_backgrounds(), steady_};
    const int top = top_row(session_.rows(), lines);
    const int left = left_column(session_.columns());
    bool changed = stale_;
    // The hint is not among the compared cells, so it is written only on a stale drawing. With 30
    // rows and 25 lines, top is 2 and the hint goes on row 27.
    if (stale_) draw_hint(top + lines);
    blinking_ = false;
    int line = 0;
    for (int r = 1; r <= Screen::rows; ++r) {
        if (frame->left_out.test(static_cast<std::size_t>(r - 1))) continue;
        for (int c = 1; c <= Screen::columns; ++c) {
            const Cell& cell = frame->cells[static_cast<std::size_t>((r - 1) * Screen::columns + c - 1)];
            // Gathered before the unchanged cells are skipped: a blinking cell that needs no
            // redrawing still has to keep the caller waking for its flips.
            blinking_ = blinking_ || ((cell.attribute & blink_bit) != 0 && !steady_);
            const CellLook look = cell_look(cell, rules);
            // Indexed by terminal line, not by screen row, so the comparison holds even when
            // different rows are left out from one drawing to the next.
            CellLook& shown = shown_[static_cast<std::size_t>(line * Screen::columns + c - 1)];
            if (!stale_ && look == shown) continue;
            shown = look;
            changed = true;
            attr_t attributes = A_NORMAL;
            if (look.bold) attributes |= A_BOLD;
            if (look.reverse) attributes |= A_REVERSE;
            if (look.underline) attributes |= A_UNDERLINE;
            // alloc_pair gives back an existing pair for the same two colours, and -1 when it
            // fails; the max below turns that into pair 0, the default colours.
            const int pair = colours_ > 0 ? alloc_pair(look.foreground, look.background) : 0;
            const wchar_t text[2] = {static_cast<wchar_t>(look.picture), L'\0'};
            cchar_t glyph;
            setcchar(&glyph, text, attributes, static_cast<short>(std::max(pair, 0)), nullptr);
            mvwadd_wch(stdscr, top + line, left + c - 1, &glyph);
        }
        ++line;
    }
    // Cleared only once every cell is written. A drawing refused for size returns earlier and
    // leaves the mark for the next one.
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
    // Nothing goes out yet: the next doupdate() clears the real terminal and sends it whole,
    // whatever curses believed was there.
    clearok(curscr, TRUE);
}

void TerminalDisplay::show_panel(std::vector<std::string> lines) { panel_ = std::move(lines); }

// No repaint is needed: the uncovered cells differ from those last shown, so the next drawing
// sends them.
void TerminalDisplay::hide_panel() { panel_.clear(); }

void TerminalDisplay::show_note(std::vector<std::string> lines) { note_ = std::move(lines); }

void TerminalDisplay::hide_note() { note_.clear(); }

bool TerminalDisplay::has_hint_row() const { return session_.rows() > Screen::rows; }

void TerminalDisplay::set_hint(std::string hint) {
    hint_ = std::move(hint);
    // Marks the whole screen stale, since draw() writes the hint in no other case.
    stale_ = true;
}

void TerminalDisplay::draw_hint(int row) {
    if (row >= session_.rows()) return;
    // A shorter line over a longer one leaves nothing of it.
    wmove(stdscr, row, 0);
    wclrtoeol(stdscr);
    const int columns = session_.columns();
    const int at = std::max(0, (columns - static_cast<int>(hint_.size())) / 2);
    // A hint wider than the terminal starts at column 0 and is cut at the right edge instead of
    // wrapping.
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
    // Ends bold and colour together, so whatever is printed next is plain.
    coloured += reset;
    return coloured;
}

void TerminalDisplay::show_too_small() {
    const std::string lines[] = {
        "ZUMI-DOX needs a terminal of " + std::to_string(Screen::columns) + "x" + std::to_string(Screen::rows) + ".",
        "This one is " + std::to_string(session_.columns()) + "x" + std::to_string(session_.rows()) + ".",
        "Make it larger to go on (Ctrl-\\ quits).",
    };
    // Also marks the screen stale, so the game is drawn whole over this message once it fits
    // again.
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

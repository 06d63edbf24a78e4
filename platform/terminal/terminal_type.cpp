// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "ground/quoted.h"

namespace zumi {

namespace {
std::string term_word() {
    const char* term = std::getenv("TERM");
    return quote_piece(term != nullptr ? term : "");
}
}  // namespace

void check_terminal_type() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) throw unknown_terminal_type();
    const bool cursor = places_cursor();
    del_curterm(cur_term);
    if (!cursor) throw no_cursor_addressing();
}

// Without cursor addressing the game would draw its screen as a stream of garbage.
bool places_cursor() {
    const char* cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<char*>(-1);
}

namespace {
// Most terminals of today understand this one.
constexpr const char* suggestion = ";\ntry TERM=xterm-256color, or the type of the terminal in use";
}  // namespace

TerminalError unknown_terminal_type() {
    return TerminalError("cannot drive a terminal of type " + term_word() + " (TERM)" + suggestion);
}

TerminalError no_cursor_addressing() {
    return TerminalError("the terminal type " + term_word() + " cannot place the cursor as the game needs" +
                         suggestion);
}

}  // namespace zumi

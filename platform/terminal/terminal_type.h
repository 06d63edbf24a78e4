// SPDX-License-Identifier: MIT
#pragma once
// The terminal's type (TERM): one the game can drive, or the reason why not.
#include "platform/terminal/terminal_session.h"

namespace zumi {

// Throws what a session would for the type, with the terminal left untouched: so that the
// start is refused before anything is written.
void check_terminal_type();

// For the session, once ncurses has the type.
bool places_cursor();
TerminalError unknown_terminal_type();
TerminalError no_cursor_addressing();

}  // namespace zumi

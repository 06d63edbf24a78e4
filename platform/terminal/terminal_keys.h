#pragma once
// Keys typed at the terminal of a session, read without waiting, as the PC keyboard would give
// them: the cursor keys in every form a terminal sends them (normal, application mode, with
// Shift or Ctrl), the numeric pad's arrows, letters, digits, Enter, Esc, F1 to F10; Ctrl-C as
// the break key; Ctrl-\ as the request to quit at once.
#include <optional>

#include "game/input/keys.h"

namespace zumi {

struct TypedKey {
    Key key;
    bool quit = false;  // Ctrl-\: end the program now
};

class TerminalKeys {
public:
    // Needs the open terminal session: it teaches ncurses the sequences and a short Esc delay.
    TerminalKeys();

    // The next key typed, or nothing when none waits. Keys the game has no use for are skipped.
    std::optional<TypedKey> next();
};

}  // namespace zumi

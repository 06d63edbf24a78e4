// SPDX-License-Identifier: MIT
#pragma once
// Keys typed at the terminal of a session, read without waiting, as the PC keyboard would give
// them: the cursor keys in every form a terminal sends them (normal, application mode, with
// Shift or Ctrl), the numeric pad's arrows, letters, digits, Enter, Esc, F1 to F10; Ctrl-C as
// the break key. Some keys are the player's word to the program, not to the game: p (or a
// Pause key) pauses, Ctrl-Z suspends, Ctrl-\ quits at once; and a terminal that reports its
// focus tells when it is lost.
#include <optional>

#include "game/input/keys.h"

namespace zumi {

enum class Command { none, quit, pause, suspend, focus_lost };

struct TypedKey {
    Key key;
    Command command = Command::none;  // none: the key is the game's
};

class TerminalKeys {
public:
    // Needs the open terminal session: it teaches ncurses the sequences and a short Esc delay.
    TerminalKeys();

    // The next key typed, or nothing when none waits. Keys the game has no use for are skipped.
    std::optional<TypedKey> next();
};

}  // namespace zumi

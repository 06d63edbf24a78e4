// SPDX-License-Identifier: MIT
#pragma once
// The game's flow: the title and speed question, the round loop, the end of a game and the
// replay question, and the run of the whole program around them.
#include <functional>
#include <string>

#include "game/events/events.h"
#include "ground/program_end.h"

namespace zumi {

struct Game;

void title_sequence(Game& game);
void round_loop(Game& game);
void win_sequence(Game& game);
// Returns for another game; the farewell ends the program.
void replay_question(Game& game);

// Polls until `accept` takes a key's text; each pass that does not end the question is a step
// boundary. Returns the text taken.
std::string ask(Game& game, Question question, const std::function<bool(const std::string&)>& accept);

// The program from the first title to its end: returns how it ended, after the error message
// (if any) is on the screen and the sound is cut off.
EndReason run_program(Game& game);
// The same, going on from a game restored from a snapshot taken at player_step_starting: the
// rest of that game, and every one after it, as run_program would have played them.
EndReason resume_program(Game& game);

}  // namespace zumi

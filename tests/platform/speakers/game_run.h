// SPDX-License-Identifier: MIT
#pragma once
// A whole headless run of a script, with the calls its speaker was given.
#include <string>
#include <vector>

#include "ground/speaker.h"
#include "platform/sound/square_synth.h"

namespace zumi::testing {

struct GameRun {
    std::string trace;
    std::vector<ToneEntry> played;  // the entries as they stood after every stop
    std::vector<Tick> stops;
};

// Runs the script headless; every call goes on to `speaker` as it is made.
GameRun run_game(const std::string& script_text, Speaker& speaker);

}  // namespace zumi::testing

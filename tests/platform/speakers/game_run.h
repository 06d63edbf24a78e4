// SPDX-License-Identifier: MIT
#pragma once
// A whole headless run of a script, with the calls its speaker was given.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ground/speaker.h"
#include "platform/sound/square_synth.h"

namespace zumi::testing {

struct GameRun {
    std::string trace;
    std::vector<ToneEntry> played;  // the entries as they stood after every stop
    std::vector<Tick> stops;
    // Every call, in the order the game made it: to make again, as a replay would.
    struct Call {
        Tick at;
        std::uint16_t units, hz;
        bool stop;
    };
    std::vector<Call> calls;
};

// Runs the script headless; every call goes on to `speaker` as it is made.
GameRun run_game(const std::string& script_text, Speaker& speaker);

// The run's calls from tick `first` up to `span` made again on each speaker, moved so that
// `first` falls at `lead`, each once `reach(tick)` returns a moment before its tick. Returns a
// tick a fifth of a second after the last tone's end, so that an end there cuts none.
Tick make_calls_again(const GameRun& run, Tick first, Tick span, Tick lead, const std::function<void(Tick)>& reach,
                      std::initializer_list<Speaker*> speakers);

}  // namespace zumi::testing

// SPDX-License-Identifier: MIT
#include "tests/platform/speakers/game_run.h"

#include <algorithm>
#include <sstream>

#include "game/flow/flow.h"
#include "game/state/game.h"
#include "platform/headless/headless.h"
#include "platform/records/script.h"

namespace zumi::testing {

namespace {

// Passes every call on, and keeps the entries as they stand after each.
class Recorder final : public Speaker {
public:
    explicit Recorder(Speaker& next) : next_(next) {}
    void play(Tick start, std::uint16_t units, std::uint16_t hz) override {
        played.push_back({start, start + Tick{units} * ticks_per_unit, hz});
        next_.play(start, units, hz);
    }
    void stop(Tick at) override {
        stops.push_back(at);
        for (ToneEntry& e : played) e.end = std::min(e.end, std::max(e.start, at));
        next_.stop(at);
    }
    std::vector<ToneEntry> played;
    std::vector<Tick> stops;

private:
    Speaker& next_;
};

}  // namespace

GameRun run_game(const std::string& script_text, Speaker& speaker) {
    std::istringstream in(script_text);
    const Script script = parse_script(in, "run.script");
    std::ostringstream trace;
    HeadlessMachine machine(script, trace);
    Recorder recorder(speaker);
    Game game(machine, machine, recorder, script.display, script.limit, script.start_hundredths);
    machine.attach(game.screen);
    run_program(game);
    return {trace.str(), recorder.played, recorder.stops};
}

}  // namespace zumi::testing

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
        // A call with hz 0 is kept as an entry too, so `played` has one entry for each play call.
        played.push_back({start, start + Tick{units} * ticks_per_unit, hz});
        calls.push_back({start, units, hz, false});
        next_.play(start, units, hz);
    }
    void stop(Tick at) override {
        stops.push_back(at);
        calls.push_back({at, 0, 0, true});
        // A stop cuts what is sounding and empties what is still ahead: for an entry from 100 to
        // 200, a stop at 150 ends it at 150, one at 50 leaves it empty at 100, one at 250 changes
        // nothing.
        for (ToneEntry& e : played) e.end = std::min(e.end, std::max(e.start, at));
        next_.stop(at);
    }
    std::vector<ToneEntry> played;
    std::vector<Tick> stops;
    std::vector<GameRun::Call> calls;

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
    // The game is built on the machine, so its screen can only be handed back once both exist, and
    // before the run starts.
    machine.attach(game.screen);
    run_program(game);
    return {trace.str(), recorder.played, recorder.stops, recorder.calls};
}

Tick make_calls_again(const GameRun& run, Tick first, Tick span, Tick lead, const std::function<void(Tick)>& reach,
                      std::initializer_list<Speaker*> speakers) {
    Tick end = 0;
    for (const GameRun::Call& c : run.calls) {
        if (c.at < first) continue;
        // `span` is a tick of the run, not a length: 100 and 300 take in calls from 100 to 299.
        if (c.at >= span) break;
        const Tick at = c.at - first + lead;
        reach(at - ticks_per_second / 20);
        for (Speaker* s : speakers) {
            if (c.stop) s->stop(at);
            else s->play(at, c.units, c.hz);
        }
        // Counts the tone's full length even if a later stop cuts it; with no play call the result
        // stays 0.
        if (!c.stop) end = std::max(end, at + Tick{c.units} * ticks_per_unit + ticks_per_second / 5);
    }
    return end;
}

}  // namespace zumi::testing

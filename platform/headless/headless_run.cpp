#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <ostream>

#include "game/flow/flow.h"
#include "game/flow/game.h"
#include "platform/cast/cast_writer.h"
#include "platform/headless/headless.h"
#include "platform/wav/wav_writer.h"
#include "program/runs.h"

namespace zumi {

namespace {
// The trace of a replay made into a cast: nobody reads it.
class NoTrace final : public std::streambuf {
    int overflow(int c) override { return c; }
};
}  // namespace

int run_headless(const Options& options) {
    // A replay's cast plays the record as its replay in the terminal would, to where it ends.
    const bool replay = !options.headless;
    Script script;
    try {
        script = load_script(replay ? options.replay : options.script);
    } catch (const ScriptError& e) {
        std::cerr << "zumidox: " << e.what() << '\n';
        return 2;
    }
    std::optional<WavSpeaker> wav;
    SilentSpeaker silent;
    try {
        if (!options.wav.empty()) wav.emplace(options.wav, options.volume);
    } catch (const SpeakerError& e) {
        std::cerr << "zumidox: " << e.what() << '\n';
        return 2;
    }
    std::ios::sync_with_stdio(false);
    NoTrace no_trace;
    std::ostream discarded(&no_trace);
    HeadlessMachine machine(script, replay ? discarded : std::cout, replay);
    std::optional<CastWriter> cast;
    try {
        if (!options.cast.empty()) cast.emplace(options.cast, machine, script.equipment == colour_display);
    } catch (const CastError& e) {
        std::cerr << "zumidox: " << e.what() << '\n';
        return 2;
    }
    Game game(cast ? static_cast<Platform&>(*cast) : machine, machine, wav ? static_cast<Speaker&>(*wav) : silent,
              script.equipment, script.limit, script.start_hundredths);
    machine.attach(game.screen);
    if (cast) cast->attach(game.screen);
    const EndReason why = run_program(game);
    const std::string failures[] = {wav ? wav->finish() : std::string(),
                                    cast ? cast->finish(game.timeline.now()) : std::string()};
    if (!std::cout.flush()) {
        std::cerr << "zumidox: cannot write the trace: " << std::strerror(errno) << '\n';
        return 1;
    }
    int status = exit_status(why);
    for (const std::string& failure : failures) {
        if (failure.empty()) continue;
        std::cerr << "zumidox: " << failure << '\n';
        status = 1;
    }
    return status;
}

}  // namespace zumi

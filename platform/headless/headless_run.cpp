#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

#include "game/flow/flow.h"
#include "game/flow/game.h"
#include "platform/headless/headless.h"
#include "platform/wav/wav_writer.h"
#include "program/runs.h"

namespace zumi {

int run_headless(const Options& options) {
    Script script;
    try {
        script = load_script(options.script);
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
    HeadlessMachine machine(script, std::cout);
    Game game(machine, machine, wav ? static_cast<Speaker&>(*wav) : silent, script.equipment, script.limit,
              script.start_hundredths);
    machine.attach(game.screen);
    const EndReason why = run_program(game);
    const std::string wav_failure = wav ? wav->finish() : std::string();
    if (!std::cout.flush()) {
        std::cerr << "zumidox: cannot write the trace: " << std::strerror(errno) << '\n';
        return 1;
    }
    if (!wav_failure.empty()) {
        std::cerr << "zumidox: " << wav_failure << '\n';
        return 1;
    }
    return exit_status(why);
}

}  // namespace zumi

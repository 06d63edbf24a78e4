/*
 * Runs the program from a script, with no terminal: it loads the script, opens the speakers, and
 * plays against one machine object that is both the game's platform and its event listener. A
 * script or speaker failure returns 2 before play starts. A failed trace or sound file returns 1,
 * whatever the game's own result.
 */
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "flow/flow.h"
#include "flow/game.h"
#include "flow/headless.h"
#include "flow/runs.h"
#include "sound/speaker_devices.h"

namespace zumi {

int run_headless(const Options& options) {
    Script script;
    try {
        script = load_script(options.script);
    } catch (const ScriptError& e) {
        std::cerr << "zumidox: " << e.what() << '\n';
        return 2;
    }
    std::unique_ptr<Speakers> speakers;
    try {
        speakers = open_speakers({.device = false, .volume = options.volume, .wav = options.wav});
    } catch (const SpeakerError& e) {
        std::cerr << "zumidox: " << e.what() << '\n';
        return 2;
    }
    std::ios::sync_with_stdio(false);
    HeadlessMachine machine(script, std::cout);
    Game game(machine, machine, speakers->speaker(), script.equipment, script.limit,
              script.start_hundredths);
    // The machine must exist before the game that owns the screen, so the two can only be joined
    // here, ahead of the run.
    machine.attach(game.screen);
    const EndReason why = run_program(game);
    const std::string wav_failure = speakers->finish();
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

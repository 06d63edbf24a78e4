// zumidox: the maze game in a terminal, or headless on a script.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "flow/game.h"
#include "flow/headless.h"
#include "flow/options.h"
#include "sound/speaker.h"

namespace {

// 130 is the shell's convention for an interrupted program, 128 plus signal 2. A reason without a
// case here falls through to 1.
int exit_status(zumi::EndReason why) {
    switch (why) {
        case zumi::EndReason::farewell: return 0;
        case zumi::EndReason::brk: return 130;
        case zumi::EndReason::illegal_function_call:
        case zumi::EndReason::overflow: return 1;
        case zumi::EndReason::exhausted:
        case zumi::EndReason::limit: return 0;
    }
    return 1;
}

int run_headless(const zumi::Options& options) {
    // A ScriptError from loading is not caught here; it passes up to main, which turns it into
    // status 2.
    const zumi::Script script = zumi::load_script(options.script);
    std::ios::sync_with_stdio(false);
    zumi::HeadlessMachine machine(script, std::cout);
    zumi::SilentSpeaker speaker;
    zumi::Game game(machine, machine, speaker, script.equipment, script.limit, script.start_hundredths);
    // The game takes the machine in its constructor, so the machine can learn of the game's screen
    // only afterwards, but still before the run.
    machine.attach(game.screen);
    return exit_status(zumi::run_program(game));
}

}  // namespace

int main(int argc, char** argv) {
    zumi::Options options;
    try {
        // The program's own name in argv[0] is skipped, so the parser sees only real arguments.
        options = zumi::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const zumi::UsageError& e) {
        std::cerr << "zumidox: " << e.message << "\n\n" << zumi::usage_text();
        return 2;
    }
    // Help is tested before version, so when both are set only the usage text is printed.
    if (options.help) {
        std::cout << zumi::usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << "zumidox " << ZUMIDOX_VERSION << '\n';
        return 0;
    }
    try {
        if (options.headless) return run_headless(options);
    } catch (const zumi::ScriptError& e) {
        std::cerr << "zumidox: " << e.what() << '\n';
        return 2;
    }
    std::cerr << "zumidox: the terminal game is not built yet; try --headless --script FILE\n";
    return 2;
}

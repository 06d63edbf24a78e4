// SPDX-License-Identifier: MIT
// Whole headless runs on arbitrary scripts. A text the script reader refuses must be refused
// with a ScriptError; one it takes is run with a short limit, twice, and both traces must be
// the same byte for byte, with the time of their lines never falling.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "game/flow/flow.h"
#include "game/state/game.h"
#include "ground/speaker.h"
#include "platform/headless/headless.h"
#include "platform/records/script.h"

namespace {

// Enough game time for the title, a question and a few rounds' moves.
constexpr zumi::Tick longest_run = 20 * zumi::ticks_per_second;

void require(bool ok) {
    if (!ok) std::abort();
}

std::string run(const zumi::Script& script) {
    std::ostringstream trace;
    zumi::HeadlessMachine machine(script, trace);
    zumi::SilentSpeaker speaker;
    zumi::Game game(machine, machine, speaker, script.display, script.limit, script.start_hundredths);
    machine.attach(game.screen);
    zumi::run_program(game);
    return trace.str();
}

// The lines that carry a time have it as their second word.
void require_time_never_falls(std::string_view trace) {
    std::uint64_t last = 0;
    for (std::size_t end; (end = trace.find('\n')) != std::string_view::npos; trace.remove_prefix(end + 1)) {
        const std::string_view line = trace.substr(0, end);
        const std::size_t space = line.find(' ');
        const std::string_view kind = line.substr(0, space);
        if (space == std::string_view::npos ||
            !(kind == "S" || kind == "X" || kind == "Q" || kind == "P" || kind == "G" || kind == "E" ||
              kind == "W" || kind == "R" || kind == "SCREEN" || kind == "END"))
            continue;
        const std::string_view rest = line.substr(space + 1);
        std::uint64_t t = 0;
        require(std::from_chars(rest.data(), rest.data() + rest.size(), t).ec == std::errc());
        require(t >= last);
        last = t;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    zumi::Script script;
    try {
        script = zumi::parse_script(in, "fuzz.script");
    } catch (const zumi::ScriptError&) {
        return 0;
    }
    script.limit = std::min(script.limit, longest_run);
    const std::string first = run(script);
    require(first.find("\nEND ") != std::string::npos || first.rfind("END ", 0) == 0);
    require(run(script) == first);
    require_time_never_falls(first);
    return 0;
}

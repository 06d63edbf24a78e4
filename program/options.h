// SPDX-License-Identifier: MIT
#pragma once
// The command line.
#include <optional>
#include <string>
#include <vector>

namespace zumi {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string script;       // --script FILE (headless)
    std::optional<bool> mono; // --mono / --colour; unset: decided by the terminal
    bool mute = false;
    int volume = 70;          // 0..100
    std::string wav;          // --wav FILE
    std::string record;       // --record FILE
    std::string replay;       // --replay FILE
    double replay_speed = 1;  // --replay-speed X: 0.5, 1, 2, 4 or 8
    bool history = false;     // --history: list the games kept
    bool no_history = false;  // --no-history: keep no record of this game
    std::string cast;         // --cast FILE: the game as an asciicast, written as fast as it runs
    bool no_blink = false;    // --no-blink: blinking cells stand still, underlined
    bool focus_pause = false; // --focus-pause: a terminal that loses focus pauses the game
    std::vector<std::string> check;  // --check FILE...: the records to check
    std::string watch;        // --watch [last|N|FILE]: the record followed as it is written

    bool operator==(const Options&) const = default;
};

// An unknown option, a missing or bad value, or a combination that makes no sense: one line
// that says which.
struct UsageError {
    std::string message;
};

// Options as GNU programs take them: --name VALUE or --name=VALUE, an unambiguous prefix of a
// name, -h, and "--" to end them. The program takes no other arguments.
Options parse_options(const std::vector<std::string>& args);
// --help: the ways to call the program, in 25 rows.
std::string usage_text();
// The options' names, each once (not the other names some have).
std::vector<std::string> option_names();

}  // namespace zumi

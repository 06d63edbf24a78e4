#include "program/options.h"

namespace zumi {

std::string usage_text() {
    return "Usage: zumidox [--mono | --colour] [--mute] [--volume N] [--wav FILE] [--record FILE]\n"
           "       zumidox --replay FILE [--mute] [--volume N] [--wav FILE]\n"
           "       zumidox --headless --script FILE [--wav FILE]\n"
           "       zumidox --help | --version\n"
           "\n"
           "Eat the 468 dots of the maze while four ghosts hunt you; a blinking pill makes\n"
           "them edible for a while. Needs a terminal of at least 80x25.\n"
           "\n"
           "Keys: the arrow keys steer; 1, 2, 3 choose the speed; y or n answer \"Play again???\";\n"
           "Ctrl-C is the break key (it silences the music at a question and ends a game in\n"
           "progress); Ctrl-\\ quits at once. A replay is only watched: q or Esc ends it, and so\n"
           "do Ctrl-C and Ctrl-\\.\n"
           "\n"
           "Options:\n"
           "  --mono, --colour   display kind (default: colour unless the terminal has no colours\n"
           "                     or NO_COLOR is set)\n"
           "  --mute             open no sound device; the pace of play is unchanged\n"
           "  --volume N         loudness, 0 to 100 (default 70)\n"
           "  --wav FILE         also write what the speaker plays to a 16-bit mono WAV file\n"
           "  --record FILE      write, as the game goes, a script that replays it exactly\n"
           "  --replay FILE      show a recorded game at its real speed, in its display kind\n"
           "  --headless         run a script on a virtual machine and print its trace\n"
           "  --script FILE      the script of a headless run\n"
           "\n"
           "Environment: NO_COLOR (monochrome), TERM, a UTF-8 locale (LANG=C.UTF-8),\n"
           "SDL_AUDIODRIVER (the sound driver).\n"
           "\n"
           "Exit status: 0 after the farewell, 130 after *Break*, 1 after an error message,\n"
           "2 for bad usage or when the game cannot start (no terminal: use --headless; a\n"
           "record that cannot be created; a malformed replay), 3 when a replayed record parts\n"
           "from the game it recorded, 131 after Ctrl-\\, 129 and 143 after SIGHUP and SIGTERM.\n"
           "A replay ends with 0 at the end of its record or after q or Esc, with 130 after\n"
           "Ctrl-C, and otherwise as the recorded game ended. More in zumidox(6).\n";
}

Options parse_options(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError{"option " + a + " needs a value"};
            return args[++i];
        };
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--script") o.script = value();
        else if (a == "--mono") o.mono = true;
        else if (a == "--colour" || a == "--color") o.mono = false;
        else if (a == "--mute") o.mute = true;
        else if (a == "--volume") {
            const std::string& v = value();
            std::size_t used = 0;
            int n = -1;
            try {
                n = std::stoi(v, &used);
            } catch (...) {
            }
            if (used != v.size() || n < 0 || n > 100) throw UsageError{"--volume takes a number from 0 to 100, not \"" + v + "\""};
            o.volume = n;
        } else if (a == "--wav") o.wav = value();
        else if (a == "--record") o.record = value();
        else if (a == "--replay") o.replay = value();
        else throw UsageError{"unknown option \"" + a + "\""};
    }
    if (o.help || o.version) return o;
    if (o.headless && o.script.empty()) throw UsageError{"--headless needs --script FILE"};
    if (!o.headless && !o.script.empty()) throw UsageError{"--script goes with --headless"};
    if (o.headless && (!o.record.empty() || !o.replay.empty() || o.mono))
        throw UsageError{"a headless run takes its display kind and presses from the script"};
    if (!o.record.empty() && !o.replay.empty()) throw UsageError{"--record and --replay do not go together"};
    return o;
}

}  // namespace zumi

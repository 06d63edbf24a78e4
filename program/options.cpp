// SPDX-License-Identifier: MIT
#include "program/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>

#include "ground/quoted.h"

namespace zumi {

namespace {

// Values, checked as they are read.

std::string file_name(const std::string& option, const std::string& value) {
    if (value.empty()) throw UsageError{option + " takes a file name, not an empty one"};
    return value;
}

int whole_number(const std::string& option, const std::string& value, int least, int most) {
    int n = -1;
    const char* end = value.data() + value.size();
    const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::from_chars(value.data(), end, n).ptr != end || n < least || n > most)
        throw UsageError{option + " takes a number from " + std::to_string(least) + " to " + std::to_string(most) +
                         ", not " + quote_piece(value)};
    return n;
}

double replay_speed(const std::string& option, const std::string& value) {
    for (const char* speed : {"0.5", "1", "2", "4", "8"})
        if (value == speed) return std::stod(value);
    throw UsageError{option + " takes 0.5, 1, 2, 4 or 8, not " + quote_piece(value)};
}

void set_display(Options& o, bool mono) {
    if (o.mono.has_value() && *o.mono != mono) throw UsageError{"--mono and --colour contradict each other"};
    o.mono = mono;
}

// One option: its name, the name of its value (none for a flag), its lines in --help (none:
// another name of the option before it) and what it does to the options.
struct OptionRule {
    const char* name;
    const char* value_name;
    const char* help;
    void (*apply)(Options&, const std::string& option, const std::string& value);
};

using V = const std::string&;
constexpr OptionRule rules[] = {
    {"mono", nullptr, "a monochrome display", [](Options& o, V, V) { set_display(o, true); }},
    {"colour", nullptr,
     "a colour display (default: colour unless the terminal has no\n"
     "colours or NO_COLOR is set)",
     [](Options& o, V, V) { set_display(o, false); }},
    {"color", nullptr, nullptr, [](Options& o, V, V) { set_display(o, false); }},
    {"mute", nullptr, "open no sound device; the pace of play is unchanged",
     [](Options& o, V, V) { o.mute = true; }},
    {"volume", "N", "loudness, 0 to 100 on the ear's scale (default 70)",
     [](Options& o, V opt, V v) { o.volume = whole_number(opt, v, 0, 100); }},
    {"wav", "FILE", "also write what the speaker plays to a 16-bit mono WAV file",
     [](Options& o, V opt, V v) { o.wav = file_name(opt, v); }},
    {"record", "FILE", "write, as the game goes, a script that replays it exactly",
     [](Options& o, V opt, V v) { o.record = file_name(opt, v); }},
    {"replay", "FILE", "show a recorded game at its real speed, in its display kind",
     [](Options& o, V opt, V v) { o.replay = file_name(opt, v); }},
    {"no-blink", nullptr, "blinking cells stand still, underlined: nothing flashes",
     [](Options& o, V, V) { o.no_blink = true; }},
    {"focus-pause", nullptr, "pause when the terminal loses focus (xterm's focus reports)",
     [](Options& o, V, V) { o.focus_pause = true; }},
    {"history", nullptr, "list the recent games and the best, kept in the data folder",
     [](Options& o, V, V) { o.history = true; }},
    {"no-history", nullptr, "keep no record of this game in the history",
     [](Options& o, V, V) { o.no_history = true; }},
    {"replay-speed", "X", "a replay's speed: 0.5, 1, 2, 4 or 8 (no sound above 1)",
     [](Options& o, V opt, V v) { o.replay_speed = replay_speed(opt, v); }},
    {"cast", "FILE", "with --replay or --headless: write the game as an asciicast",
     [](Options& o, V opt, V v) { o.cast = file_name(opt, v); }},
    {"watch", nullptr,
     "watch a game as it is recorded: last (default), N or FILE",
     [](Options& o, V, V) { o.watch = "last"; }},
    {"check", "FILE...", "replay each record headless with every check: a line each",
     [](Options& o, V opt, V v) { o.check.push_back(file_name(opt, v)); }},
    {"headless", nullptr, "run a script on a virtual machine and print its trace",
     [](Options& o, V, V) { o.headless = true; }},
    {"script", "FILE", "the script of a headless run",
     [](Options& o, V opt, V v) { o.script = file_name(opt, v); }},
    {"help", nullptr, "show this text (also -h)", [](Options& o, V, V) { o.help = true; }},
    {"version", nullptr, "show the version", [](Options& o, V, V) { o.version = true; }},
};

// The rule an option stands for: its own, or for another name the rule it names again.
std::size_t own_rule(std::size_t i) {
    while (rules[i].help == nullptr) --i;
    return i;
}

// getopt_long's value for a rule: past every byte, so that none is taken for a short option.
constexpr int first_rule_value = 256;

std::string dashed(int value) { return std::string("--") + rules[value - first_rule_value].name; }

// An option getopt_long does not take: unknown, or a prefix of more than one.
std::string unknown_option(std::string_view word) {
    if (word.starts_with("--") && word.size() > 2) {
        const std::string_view prefix = word.substr(2, word.find('=') - 2);
        std::size_t matching_rules = 0;
        for (std::size_t i = 0; i < std::size(rules); ++i)
            matching_rules += own_rule(i) == i && std::string_view(rules[i].name).starts_with(prefix);
        if (matching_rules > 1) return "ambiguous option " + quote_piece(word);
    }
    return "unknown option " + quote_piece(word);
}

void check_combination(const Options& o) {
    if (o.help || o.version || o.history) return;
    if (!o.check.empty()) {
        Options only_check;
        only_check.check = o.check;
        if (o != only_check) throw UsageError{"--check takes record files and no other option"};
        return;
    }
    if (!o.watch.empty() && (o.headless || !o.replay.empty() || !o.record.empty() || !o.cast.empty() || o.mono))
        throw UsageError{"--watch takes its record's display kind and presses, and makes no file"};
    if (o.headless && o.script.empty()) throw UsageError{"--headless needs --script FILE"};
    if (!o.headless && !o.script.empty()) throw UsageError{"--script goes with --headless"};
    if (o.headless && (!o.record.empty() || !o.replay.empty() || o.mono))
        throw UsageError{"a headless run takes its display kind and presses from the script"};
    if (!o.record.empty() && !o.replay.empty()) throw UsageError{"--record and --replay do not go together"};
    if (o.replay_speed != 1 && o.replay.empty() && o.watch.empty()) throw UsageError{"--replay-speed goes with --replay"};
    if (!o.cast.empty() && !o.headless && o.replay.empty()) throw UsageError{"--cast goes with --replay or --headless"};
}

}  // namespace

std::string usage_text() {
    std::string text =
        "Usage: zumidox [--mono | --colour] [--mute] [--volume=N] [--wav=FILE]\n"
        "               [--record=FILE] [--no-blink] [--focus-pause]\n"
        "       zumidox --replay=FILE [--mute] [--volume=N] [--wav=FILE] [--cast=FILE]\n"
        "               [--no-blink] [--focus-pause]\n"
        "       zumidox --headless --script=FILE [--wav=FILE] [--cast=FILE]\n"
        "       zumidox --help | --version\n"
        "\n"
        "Eat the 468 dots of the maze while four ghosts hunt you; a blinking pill makes\n"
        "them edible for a while. Needs a terminal of at least 80x25.\n"
        "\n"
        "Keys: the arrow keys steer; 1, 2, 3 choose the speed; y or n answer \"Play\n"
        "again???\"; Ctrl-C is the break key (it silences the music at a question and\n"
        "ends a game in progress); Ctrl-\\ quits at once. A replay is only watched: q or\n"
        "Esc ends it, and so do Ctrl-C and Ctrl-\\. p pauses (the panel lists its keys),\n"
        "Ctrl-Z suspends.\n"
        "\n"
        "Options (a value goes after \"=\" or as the next argument):\n";
    constexpr std::size_t help_column = 18;
    for (const OptionRule& rule : rules) {
        if (rule.help == nullptr) continue;
        std::string left = std::string("  --") + rule.name + (rule.value_name ? std::string("=") + rule.value_name : "");
        left.resize(std::max(help_column, left.size() + 1), ' ');
        for (std::string_view help = rule.help; !help.empty();) {
            const std::size_t end = help.find('\n');
            text += left;
            text += help.substr(0, end);
            text += '\n';
            left.assign(help_column, ' ');
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
    }
    text +=
        "\n"
        "Environment: NO_COLOR (monochrome), TERM, a UTF-8 locale (LANG=C.UTF-8),\n"
        "SDL_AUDIODRIVER (the sound driver).\n"
        "\n"
        "Exit status: 0 after the farewell, 130 after *Break*, 131 after Ctrl-\\, 1 after\n"
        "an error message or when a file cannot be written, 2 for bad usage or when the\n"
        "game cannot start (no terminal: use --headless; a file that cannot be read or\n"
        "created; a malformed script or record), 3 when a replayed record parts from the\n"
        "game it recorded, 128 plus its number after a signal. A replay ends with 0 at\n"
        "the end of its record or after q or Esc, with 130 after Ctrl-C, and otherwise\n"
        "as the recorded game ended. More in zumidox(6).\n";
    return text;
}

Options parse_options(const std::vector<std::string>& args) {
    std::vector<option> table;
    int help_value = 0;
    for (std::size_t i = 0; i < std::size(rules); ++i) {
        const int value = first_rule_value + static_cast<int>(own_rule(i));
        table.push_back({rules[i].name, rules[i].value_name ? required_argument : no_argument, nullptr, value});
        if (rules[i].name == std::string_view("help")) help_value = value;
    }
    table.push_back({});

    // getopt_long wants a C argument vector it may reorder; this one is a copy.
    std::vector<std::string> words{"zumidox"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Options o;
    opterr = 0;  // its messages are replaced by ours
    optind = 0;  // a fresh scan, whatever came before
    // "+": stop at the first word that is not an option; ":": tell a missing value apart.
    for (int c; (c = getopt_long(argc, argv.data(), "+:h", table.data(), nullptr)) != -1;) {
        if (c == 'h') c = help_value;
        if (c == ':') throw UsageError{dashed(optopt) + " needs a value"};
        if (c == '?') {
            if (optopt >= first_rule_value) throw UsageError{dashed(optopt) + " takes no value"};
            throw UsageError{unknown_option(optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                                        : std::string(argv[optind - 1]))};
        }
        rules[c - first_rule_value].apply(o, dashed(c), optarg != nullptr ? optarg : "");
    }
    // --watch's word, when one follows it.
    if (!o.watch.empty() && optind == argc - 1) o.watch = file_name("--watch", argv[optind++]);
    // The files after --check's first are more of its files.
    if (!o.check.empty())
        for (; optind < argc; ++optind) o.check.push_back(file_name("--check", argv[optind]));
    if (optind < argc) throw UsageError{"unexpected argument " + quote_piece(argv[optind])};
    check_combination(o);
    return o;
}

}  // namespace zumi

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
    // An empty string in Options stands for an option not given, so "--wav=" must be refused here
    // or it would pass as no option at all.
    if (value.empty()) throw UsageError{option + " takes a file name, not an empty one"};
    return value;
}

// Takes plain decimal digits within the range, both ends included: for 0 to 100, "070" gives 70,
// while "", "-1", "+5" and "5x" are refused.
int whole_number(const std::string& option, const std::string& value, int least, int most) {
    int n = -1;
    const char* end = value.data() + value.size();
    const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    // A number too large for int still has all its digits read, so ptr reaches the end, but n
    // keeps its -1 and the range test refuses it. That holds while least is 0 or more.
    if (!digits || std::from_chars(value.data(), end, n).ptr != end || n < least || n > most)
        throw UsageError{option + " takes a number from " + std::to_string(least) + " to " + std::to_string(most) +
                         ", not " + quote_piece(value)};
    return n;
}

// Compares the text, not the number, so "2.0" is refused. The five values are exact in a double,
// so check_combination can compare the result with 1.
double replay_speed(const std::string& option, const std::string& value) {
    for (const char* speed : {"0.5", "1", "2", "4", "8"})
        if (value == speed) return std::stod(value);
    throw UsageError{option + " takes 0.5, 1, 2, 4 or 8, not " + quote_piece(value)};
}

// The same kind given twice is accepted; only the opposite kind throws. mono stays unset until one
// of these options comes.
void set_display(Options& o, bool mono) {
    if (o.mono.has_value() && *o.mono != mono) throw UsageError{"--mono and --colour contradict each other"};
    o.mono = mono;
}

// One option: its name, the name of its value (none for a flag), whether it is another name of
// the option before it, and what it does to the options. What each does is told in the man
// page; --help shows the ways to call the program.
struct OptionRule {
    const char* name;
    const char* value_name;
    // An alias stands right after the rule it renames, or after another alias of it, since
    // own_rule walks back from it; the first rule cannot be one.
    bool alias;
    void (*apply)(Options&, const std::string& option, const std::string& value);
};

using V = const std::string&;
// A rule's index plus 256 is its getopt_long value; parse_options subtracts to find the rule
// again.
constexpr OptionRule rules[] = {
    {"mono", nullptr, false, [](Options& o, V, V) { set_display(o, true); }},
    {"colour", nullptr, false, [](Options& o, V, V) { set_display(o, false); }},
    {"color", nullptr, true, [](Options& o, V, V) { set_display(o, false); }},
    {"mute", nullptr, false, [](Options& o, V, V) { o.mute = true; }},
    {"volume", "N", false, [](Options& o, V opt, V v) { o.volume = whole_number(opt, v, 0, 100); }},
    {"wav", "FILE", false, [](Options& o, V opt, V v) { o.wav = file_name(opt, v); }},
    {"record", "FILE", false, [](Options& o, V opt, V v) { o.record = file_name(opt, v); }},
    {"replay", "FILE", false, [](Options& o, V opt, V v) { o.replay = file_name(opt, v); }},
    {"no-blink", nullptr, false, [](Options& o, V, V) { o.no_blink = true; }},
    {"focus-pause", nullptr, false, [](Options& o, V, V) { o.focus_pause = true; }},
    {"history", nullptr, false, [](Options& o, V, V) { o.history = true; }},
    {"no-history", nullptr, false, [](Options& o, V, V) { o.no_history = true; }},
    {"replay-speed", "X", false, [](Options& o, V opt, V v) { o.replay_speed = replay_speed(opt, v); }},
    {"cast", "FILE", false, [](Options& o, V opt, V v) { o.cast = file_name(opt, v); }},
    {"watch", nullptr, false, [](Options& o, V, V) { o.watch = "last"; }},
    {"check", "FILE...", false, [](Options& o, V opt, V v) { o.check.push_back(file_name(opt, v)); }},
    {"headless", nullptr, false, [](Options& o, V, V) { o.headless = true; }},
    {"script", "FILE", false, [](Options& o, V opt, V v) { o.script = file_name(opt, v); }},
    {"help", nullptr, false, [](Options& o, V, V) { o.help = true; }},
    {"version", nullptr, false, [](Options& o, V, V) { o.version = true; }},
};

// The rule an option stands for: its own, or for another name the rule it names again.
std::size_t own_rule(std::size_t i) {
    while (rules[i].alias) --i;
    return i;
}

// getopt_long's value for a rule: past every byte, so that none is taken for a short option.
constexpr int first_rule_value = 256;

// An alias shares its own rule's value, so messages use the main name: "--color=x" is told that
// --colour takes no value.
std::string dashed(int value) { return std::string("--") + rules[value - first_rule_value].name; }

// An option getopt_long does not take: unknown, or a prefix of more than one.
std::string unknown_option(std::string_view word) {
    if (word.starts_with("--") && word.size() > 2) {
        // Cuts "--no=1" down to "no". Without "=" the length runs past the end, and substr stops
        // at the last character.
        const std::string_view prefix = word.substr(2, word.find('=') - 2);
        std::size_t matching_rules = 0;
        // Counting own rules only keeps "colour" and "color" from making "--col" look ambiguous.
        // "--no" matches no-blink and no-history, which makes 2.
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
        // The defaulted == compares every field, so a field added to Options is covered without a
        // change here.
        only_check.check = o.check;
        if (o != only_check) throw UsageError{"--check takes record files and no other option"};
        return;
    }
    // o.mono is tested for being set, not for its value, so --colour is refused as well as --mono.
    // replay has to be empty because main later copies watch into it.
    if (!o.watch.empty() && (o.headless || !o.replay.empty() || !o.record.empty() || !o.cast.empty() || o.mono))
        throw UsageError{"--watch takes its record's display kind and presses, and makes no file"};
    if (o.headless && o.script.empty()) throw UsageError{"--headless needs --script FILE"};
    if (!o.headless && !o.script.empty()) throw UsageError{"--script goes with --headless"};
    if (o.headless && (!o.record.empty() || !o.replay.empty() || o.mono))
        throw UsageError{"a headless run takes its display kind and presses from the script"};
    if (!o.record.empty() && !o.replay.empty()) throw UsageError{"--record and --replay do not go together"};
    if (o.replay_speed != 1 && o.replay.empty() && o.watch.empty()) throw UsageError{"--replay-speed goes with --replay"};
    // With a replay, main hands the cast to run_headless even though --headless was not given.
    if (!o.cast.empty() && !o.headless && o.replay.empty()) throw UsageError{"--cast goes with --replay or --headless"};
}

}  // namespace

// The text has 24 lines, which leaves one row of a 25-row screen for the prompt. It is written by
// hand: a rule added to the table does not appear here by itself.
std::string usage_text() {
    return "Usage: zumidox [--mono | --colour] [--mute] [--volume=N] [--wav=FILE]\n"
           "               [--record=FILE] [--no-blink] [--focus-pause] [--no-history]\n"
           "       zumidox --replay=FILE|last|N [--replay-speed=X] [--cast=FILE] [--mute]\n"
           "               [--volume=N] [--wav=FILE] [--no-blink] [--focus-pause]\n"
           "       zumidox --history\n"
           "       zumidox --watch [last|N|FILE]\n"
           "       zumidox --check FILE...\n"
           "       zumidox --headless --script=FILE [--wav=FILE] [--cast=FILE]\n"
           "       zumidox --help | --version\n"
           "\n"
           "Steer the face through the maze and eat its 468 dots while four ghosts hunt\n"
           "you; a blinking pill makes them edible for a while. Three lives. Needs a\n"
           "terminal of 80x25 in a UTF-8 locale; 80x24 and 80x23 work too.\n"
           "\n"
           "Keys: the arrows steer, 1 2 3 choose the speed, y n answer \"Play again???\",\n"
           "Space or Enter skips the title, p pauses, q or Esc opens the pause (q again\n"
           "quits), Ctrl-Z suspends, Ctrl-C is the break key, Ctrl-\\ quits at once.\n"
           "\n"
           "Exit status: 0 after the farewell or a quit, 1 after an error, 2 for bad usage\n"
           "or a game that cannot start, 3 when a record parts from its game, 130 after\n"
           "*Break*, 128 plus its number after a signal.\n"
           "\n"
           "A value goes after \"=\" or as the next word. What each option does, the keys,\n"
           "the files and more: man zumidox (zumidox(6)).\n";
}

std::vector<std::string> option_names() {
    std::vector<std::string> names;
    for (const OptionRule& rule : rules)
        if (!rule.alias) names.emplace_back(rule.name);
    return names;
}

// Builds getopt_long's table from the rules, applies each option as it is scanned, then deals with
// the words left over and checks the combination last, so the order of options does not matter
// there. getopt_long keeps its state in globals, so two calls must not overlap. args leaves out
// the program's name.
Options parse_options(const std::vector<std::string>& args) {
    std::vector<option> table;
    int help_value = 0;
    for (std::size_t i = 0; i < std::size(rules); ++i) {
        // An alias gets its own rule's value, 257 for both "colour" and "color", so the same rule
        // is applied and getopt_long takes "--col" for one option.
        const int value = first_rule_value + static_cast<int>(own_rule(i));
        table.push_back({rules[i].name, rules[i].value_name ? required_argument : no_argument, nullptr, value});
        if (rules[i].name == std::string_view("help")) help_value = value;
    }
    table.push_back({});

    // getopt_long wants a C argument vector it may reorder; this one is a copy.
    std::vector<std::string> words{"zumidox"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers go into the strings of words, so words must not grow from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Options o;
    opterr = 0;  // its messages are replaced by ours
    optind = 0;  // a fresh scan, whatever came before
    // "+": stop at the first word that is not an option; ":": tell a missing value apart.
    for (int c; (c = getopt_long(argc, argv.data(), "+:h", table.data(), nullptr)) != -1;) {
        // -h becomes --help's value, so both go through one rule and the subtraction below stays
        // in range.
        if (c == 'h') c = help_value;
        if (c == ':') throw UsageError{dashed(optopt) + " needs a value"};
        if (c == '?') {
            // A flag was given a value, as in "--mute=1": optopt then holds the rule's value, here
            // 259.
            if (optopt >= first_rule_value) throw UsageError{dashed(optopt) + " takes no value"};
            // For an unknown letter optopt holds the letter; optind would not do, as it moves on
            // only after the last letter of a group such as "-xh". For an unknown long option
            // optopt is 0 and the word is the one just passed.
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
    // With two words after --watch neither is taken, so "--watch 3 4" is refused at "3".
    if (optind < argc) throw UsageError{"unexpected argument " + quote_piece(argv[optind])};
    check_combination(o);
    return o;
}

}  // namespace zumi

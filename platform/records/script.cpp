// SPDX-License-Identifier: MIT
#include "platform/records/script.h"

#include <array>
#include <limits>
#include <string_view>

#include "ground/hex_digits.h"
#include "ground/quoted.h"

namespace zumi {

namespace {

// Turns script text, line by line, into settings, presses, screens and expected hashes. The
// parsing helpers throw a Fault that says only what is wrong; parse_line_of catches it and throws
// a ScriptError with the file name and line number. A setting is stored as soon as its line is
// parsed, while an "at" line comes back as a ScriptLine, which hold appends to the script's lists.
// holds_of sorts lines without checking them, so its answer can be relied on only for a line that
// parse_line_of accepts.
struct Fault {
    std::string what;
};

bool all_digits(std::string_view s) {
    // An empty string is no number: this refuses a lone "t", and ".5" for its missing whole part.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

Fault bad(const char* what, std::string_view s) { return Fault{std::string("bad ") + what + " " + quote_piece(s)}; }

// Digits after digits, refused before they wrap.
std::uint64_t append_digits(std::uint64_t n, std::string_view digits, const char* what, std::string_view s) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // The digits are not checked here: callers pass them through all_digits first.
    for (char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned arithmetic wraps silently. With n at
        // 1844674407370955161 a next digit 5 gives exactly the largest value and passes, while a 6
        // is refused.
        if (n > (most - d) / 10) throw Fault{std::string(what) + " " + quote_piece(s) + " too large"};
        n = n * 10 + d;
    }
    return n;
}

// `s` in decimal digits; a fault quotes `word`, the whole word `s` was taken from.
std::uint64_t whole_number(std::string_view s, const char* what, std::string_view word) {
    if (!all_digits(s)) throw bad(what, word);
    return append_digits(0, s, what, word);
}

// A decimal number with up to `decimals` places, scaled by 10^decimals.
std::uint64_t fixed_point(std::string_view s, int decimals, const char* what) {
    const auto point = s.find('.');
    // With no point, find gives npos and substr takes the whole string.
    const std::string_view whole = s.substr(0, point);
    std::string fraction = point == std::string_view::npos ? "" : std::string(s.substr(point + 1));
    // "5." is refused, and so are more places than asked for, instead of being rounded. The size
    // limit also keeps the subtraction below from wrapping.
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > static_cast<std::size_t>(decimals)))
        throw bad(what, s);
    if (!fraction.empty() && !all_digits(fraction)) throw bad(what, s);
    // Zeros fill the fraction up to the scale: "1.5" with 3 decimals becomes 1 and "500", so 1500.
    fraction.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return append_digits(whole_number(whole, what, s), fraction, what, s);
}

Tick micros_to_ticks(std::uint64_t micros) {
    if (micros > std::numeric_limits<std::uint64_t>::max() / ticks_per_second) throw Fault{"time too large"};
    // The division rounds down, to the last tick not after the given time.
    return micros * ticks_per_second / 1000000;
}

// `pN` or `qN`, rather than a time.
bool is_moment_number(std::string_view s) { return s.size() > 1 && (s[0] == 'p' || s[0] == 'q'); }

When parse_when(std::string_view s) {
    // A lone "p" or "q" does not count as a moment number and ends below as a bad time.
    if (is_moment_number(s)) {
        const std::uint64_t n = whole_number(s.substr(1), "moment", s);
        if (n == 0) throw Fault{"bad moment " + quote_piece(s) + ": steps and questions count from 1"};
        return When{s[0] == 'p' ? When::Kind::player_step : When::Kind::question, n};
    }
    if (!s.empty() && s.back() == 't') return When{When::Kind::tick, whole_number(s.substr(0, s.size() - 1), "time", s)};
    // Three places scaled to micros make a bare time count in milliseconds: "1.5" is 1500 micros.
    // A limit, read with six places, counts in seconds.
    return When{When::Kind::tick, micros_to_ticks(fixed_point(s, 3, "time"))};
}

std::int64_t parse_start(std::string_view s) {
    // HH:MM:SS.CC
    if (s.size() != 11 || s[2] != ':' || s[5] != ':' || s[8] != '.') throw Fault{"bad start time " + quote_piece(s) + " (HH:MM:SS.CC)"};
    // The size is known to be 11 by now, so each substr stays within the string.
    const auto h = whole_number(s.substr(0, 2), "start time", s);
    const auto m = whole_number(s.substr(3, 2), "start time", s);
    const auto sec = whole_number(s.substr(6, 2), "start time", s);
    const auto cc = whole_number(s.substr(9, 2), "start time", s);
    // The hundredths need no test, as two digits cannot pass 99.
    if (h > 23 || m > 59 || sec > 59) throw Fault{"start time " + quote_piece(s) + " out of range"};
    // 01:02:03.04 gives 3723 seconds, so 372304.
    return static_cast<std::int64_t>(((h * 60 + m) * 60 + sec) * 100 + cc);
}

std::uint64_t parse_hash(std::string_view s) {
    std::uint64_t h = 0;
    // Sixteen digits of four bits fill the 64 exactly, so the shifts below lose nothing.
    if (s.size() != 16) throw Fault{"bad hash " + quote_piece(s) + " (16 hexadecimal digits)"};
    for (char c : s) {
        // Capital A to F are refused.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) throw Fault{"bad hash " + quote_piece(s) + " (16 hexadecimal digits)"};
        h = h << 4 | static_cast<std::uint64_t>(digit);
    }
    return h;
}

// The first words of a line, and how many it has: no directive takes more than four. Read
// with no allocation, as a long run reads every line more than once.
struct Words {
    std::array<std::string_view, 4> first;
    std::size_t count = 0;

    bool empty() const { return count == 0; }
    std::size_t size() const { return count; }
    // An index below 4 but past the count gives an empty view; 4 or more is out of bounds.
    std::string_view operator[](std::size_t i) const { return first[i]; }
};

// The words of a line, its comment left out; with `most`, only the first so many are looked for.
Words words_of(std::string_view line, std::size_t most = std::numeric_limits<std::size_t>::max()) {
    // The words are views into `line`, whose text must outlive them.
    Words words;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (words.count < most) {
        while (p != end && (*p == ' ' || *p == '\t')) ++p;
        // A "#" starts a comment even in the middle of a word: "mono#x" gives the word "mono".
        if (p == end || *p == '#') return words;
        const char* const word = p;
        while (p != end && *p != ' ' && *p != '\t' && *p != '#') ++p;
        // Words past the fourth are counted but not kept, which is enough for expect_words to
        // refuse them.
        if (words.count < words.first.size()) words.first[words.count] = std::string_view(word, static_cast<std::size_t>(p - word));
        ++words.count;
    }
    return words;
}

// `n` counts the directive too, so the message names one less. The line must have at least one
// word, as the message quotes it.
void expect_words(const Words& w, std::size_t n) {
    if (w.size() != n) throw Fault{quote_piece(w[0]) + " takes " + std::to_string(n - 1) + (n == 2 ? " word" : " words")};
}

// Each value is parsed before it is assigned, so a line at fault changes no setting. When a
// setting is given twice, the later line wins.
ScriptLine parse_line(std::string_view line, ScriptSettings& settings) {
    const Words w = words_of(line);
    ScriptLine held;
    if (w.empty()) return held;
    if (w[0] == "display") {
        expect_words(w, 2);
        if (w[1] == "colour") settings.display = Display::colour;
        else if (w[1] == "mono") settings.display = Display::mono;
        else throw Fault{"unknown display " + quote_piece(w[1]) + " (colour or mono)"};
    } else if (w[0] == "start") {
        expect_words(w, 2);
        settings.start_hundredths = parse_start(w[1]);
    } else if (w[0] == "limit") {
        expect_words(w, 2);
        settings.limit = micros_to_ticks(fixed_point(w[1], 6, "limit"));
    } else if (w[0] == "at") {
        // Makes sure that w[2] exists; each action then checks its exact count before it reads
        // further.
        if (w.size() < 3) throw Fault{"\"at\" needs a moment and \"press KEY\" or \"screen\""};
        const When when = parse_when(w[1]);
        if (w[2] == "screen") {
            expect_words(w, 3);
            held.holds = ScriptLine::Holds::screen;
            held.screen = when;
        } else if (w[2] == "press") {
            expect_words(w, 4);
            const auto key = key_from_name(w[3]);
            if (!key) throw Fault{"unknown key " + quote_piece(w[3])};
            held.holds = ScriptLine::Holds::press;
            held.press = ScriptPress{when.kind, *key, when.value};
        } else if (w[2] == "expect") {
            expect_words(w, 4);
            // Hashes are compared only when a player step ends, so no other moment could be
            // checked.
            if (when.kind != When::Kind::player_step) throw Fault{"\"expect\" goes with a pN moment"};
            held.holds = ScriptLine::Holds::expect;
            held.expect = Expect{when.value, parse_hash(w[3])};
        } else {
            throw Fault{"unknown action " + quote_piece(w[2]) + " (press, screen or expect)"};
        }
    } else {
        throw Fault{"unknown directive " + quote_piece(w[0])};
    }
    return held;
}

}  // namespace

std::string hash_text(std::uint64_t hash) {
    // Sized beforehand, because write_hex64 gets only a pointer to write through.
    std::string text(16, '0');
    write_hex64(text.data(), hash);
    return text;
}

ScriptError script_fault(const std::string& file_name, const std::string& what) {
    return ScriptError(escaped(file_name) + ": " + what);
}

ScriptError line_fault(const std::string& file_name, int number, const std::string& what) {
    return ScriptError(escaped(file_name) + ":" + std::to_string(number) + ": " + what);
}

std::string_view without_cr(std::string_view line) {
    // getline leaves the "\r" of a CR LF line end, which would otherwise become part of the last
    // word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

ScriptLine parse_line_of(std::string_view line, int number, const std::string& file_name, ScriptSettings& settings) {
    // Measured with the "\r" still on, so that byte counts toward the limit.
    if (line.size() > longest_script_line)
        throw line_fault(file_name, number, "a line longer than " + std::to_string(longest_script_line) + " bytes");
    try {
        return parse_line(without_cr(line), settings);
    } catch (const Fault& fault) {
        throw line_fault(file_name, number, fault.what);
    }
}

// `kind` is written only for an "at" line of three words or more; otherwise it keeps the caller's
// value.
ScriptLine::Holds holds_of(std::string_view line, When::Kind& kind) {
    // Three words settle the answer, so the scan stops there and leaves the key or hash unread.
    const Words w = words_of(without_cr(line), 3);
    if (w.size() < 3 || w[0] != "at") return ScriptLine::Holds::nothing;
    kind = !is_moment_number(w[1]) ? When::Kind::tick : w[1][0] == 'p' ? When::Kind::player_step : When::Kind::question;
    if (w[2] == "press") return ScriptLine::Holds::press;
    // Any other third word counts as screen, even one that parse_line would refuse.
    return w[2] == "expect" ? ScriptLine::Holds::expect : ScriptLine::Holds::screen;
}

void hold(const ScriptLine& line, int number, const std::string& file_name, Script& script) {
    switch (line.holds) {
        case ScriptLine::Holds::nothing: break;
        case ScriptLine::Holds::press:
            // Tested before the push, so the fault names the line of the first press too many.
            if (script.presses.size() == most_presses) throw line_fault(file_name, number, "more presses than a run can hold");
            script.presses.push_back(line.press);
            break;
        case ScriptLine::Holds::screen: script.screens.push_back(line.screen); break;
        // All three lists keep the order of the file; nothing here sorts them by moment.
        case ScriptLine::Holds::expect: script.expects.push_back(line.expect); break;
    }
}

void parse_script_line(std::string_view line, int number, const std::string& file_name, Script& script) {
    // The script is passed twice: as the settings the line may change, and as the lists it may add
    // to.
    hold(parse_line_of(line, number, file_name, script), number, file_name, script);
}

Script parse_script(std::istream& in, const std::string& file_name) {
    Script script;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) parse_script_line(line, ++number, file_name, script);
    // getline stops alike at the end and at a read error; bad() tells them apart, so a half-read
    // script is not returned as whole.
    if (in.bad()) throw script_fault(file_name, "cannot read it to its end");
    return script;
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/sound/music.h"

#include <array>
#include <cstddef>

#include "ground/program_end.h"

namespace zumi {

namespace {

// The twelve semitones of octave 6, C to B; lower octaves are these halved, rounded.
constexpr std::array<int, 12> top_octave = {4186, 4435, 4699, 4978, 5274, 5588,
                                            5920, 6272, 6645, 7040, 7459, 7902};

// A whole note at tempo 1 lasts this many sound units: 240 s * 18.2 ticks * 32.
constexpr long whole_note_units = 139776;
constexpr long max_units = 65535;

// Semitone of each note letter A..G within its octave (C = 0).
constexpr std::array<int, 7> letter_semitone = {9, 11, 0, 2, 4, 5, 7};

int frequency(int octave, int semitone) {
    const int shift = 6 - octave;
    const int hz = top_octave[static_cast<std::size_t>(semitone)];
    if (shift == 0) return hz;
    return (hz >> shift) + ((hz >> (shift - 1)) & 1);  // the last bit shifted out rounds up
}

// Walks the text. Spaces and semicolons never count, wherever they stand, and lower case
// (any code from 97 up, in fact) reads as the code 32 below it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The next character that counts, without taking it; -1 at the end of the text.
    int peek() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ';')) ++pos_;
        if (pos_ == text_.size()) return -1;
        const int c = static_cast<unsigned char>(text_[pos_]);
        return c >= 97 ? c - 32 : c;
    }
    void take() { ++pos_; }
    // Nothing at all is left, not even a space.
    bool finished() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Digits, with an optional sign when `signed_form`; none at all read as 0. The value is
// kept in 16 bits, but only its low 8 bits are ever looked at.
int read_number(Reader& in, bool signed_form) {
    bool negative = false;
    if (signed_form) {
        const int c = in.peek();
        if (c == '+' || c == '-') {
            negative = c == '-';
            in.take();
        }
    }
    std::uint16_t value = 0;
    int digits = 0;
    for (int c = in.peek(); is_digit(c); c = in.peek()) {
        in.take();
        value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
        // A fifth digit is only tolerated as the very last character of the text.
        if (++digits == 5 && !in.finished()) illegal_function_call();
    }
    if (negative) value = static_cast<std::uint16_t>(-value);
    return value & 0xFF;
}

// The number that N, O, L, T and P cannot do without.
int required_number(Reader& in) {
    const int c = in.peek();
    if (c < 0 || (c >= 'A' && c <= 'Z')) illegal_function_call();
    return read_number(in, true);
}

class Player {
public:
    Player(std::string_view text, MusicState& state, const QueueSound& queue)
        : in_(text), state_(state), queue_(queue) {}

    void run() {
        for (int c = in_.peek(); c >= 0; c = in_.peek()) {
            in_.take();
            command(c);
        }
    }

private:
    void command(int c) {
        switch (c) {
            case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
                letter_note(c);
                return;
            case 'N': {
                const int n = required_number(in_);
                if (n > 84) illegal_function_call();
                if (n == 0) {
                    rest(dotted(units(state_.note_length)));
                } else {
                    tone(frequency((n - 1) / 12, (n - 1) % 12), dotted(units(state_.note_length)));
                }
                return;
            }
            case 'O': {
                const int o = required_number(in_);
                if (o > 6) illegal_function_call();
                state_.octave = o;
                return;
            }
            case 'L': {
                const int l = required_number(in_);
                if (l < 1 || l > 64) illegal_function_call();
                state_.note_length = l;
                return;
            }
            case 'T': {
                const int t = required_number(in_);
                if (t < 32) illegal_function_call();
                state_.tempo = t;
                return;
            }
            case 'P': {
                const int l = required_number(in_);
                if (l > 64) illegal_function_call();
                if (l == 0) {
                    skip_dots();
                } else {
                    rest(dotted(units(l)));
                }
                return;
            }
            case 'M':
                mode();
                return;
            default:
                illegal_function_call();
        }
    }

    void letter_note(int letter) {
        int semitone = letter_semitone[static_cast<std::size_t>(letter - 'A')];
        const int c = in_.peek();
        if (c == '#' || c == '+' || c == '-') {
            in_.take();
            const bool up = c != '-';
            // B and E have no semitone above them in the octave, C and F none below.
            if (up ? (letter == 'B' || letter == 'E') : (letter == 'C' || letter == 'F')) {
                illegal_function_call();
            }
            semitone += up ? 1 : -1;
        }
        int length = read_number(in_, false);
        if (length > 64) illegal_function_call();
        if (length == 0) length = state_.note_length;
        tone(frequency(state_.octave, semitone), dotted(units(length)));
    }

    void mode() {
        switch (in_.peek()) {
            case 'F': state_.background = false; break;
            case 'B': state_.background = true; break;
            case 'N': state_.articulation = Articulation::normal; break;
            case 'L': state_.articulation = Articulation::legato; break;
            case 'S': state_.articulation = Articulation::staccato; break;
            default: illegal_function_call();
        }
        in_.take();
    }

    long units(int length) const {
        return whole_note_units / (static_cast<long>(state_.tempo) * length);
    }

    long dotted(long d) {
        while (in_.peek() == '.') {
            in_.take();
            d = d * 3 / 2;
            if (d > max_units) illegal_function_call();
        }
        return d;
    }

    void skip_dots() {
        while (in_.peek() == '.') in_.take();
    }

    void rest(long d) { emit(d, 0); }

    void tone(int hz, long d) {
        switch (state_.articulation) {
            case Articulation::legato:
                emit(d, hz);
                return;
            case Articulation::normal:
                emit(at_least_one(d * 7 / 8), hz);
                emit(d / 8, 0);
                return;
            case Articulation::staccato:
                emit(at_least_one(d * 3 / 4), hz);
                emit(d / 4, 0);
                return;
        }
    }

    static long at_least_one(long d) { return d < 1 ? 1 : d; }

    // Hands one entry over at once, so that a later fault leaves it queued.
    void emit(long d, int hz) {
        if (d == 0) return;
        queue_(static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(hz));
    }

    Reader in_;
    MusicState& state_;
    const QueueSound& queue_;
};

}  // namespace

void play_music(std::string_view text, MusicState& state, const QueueSound& queue) {
    Player(text, state, queue).run();
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/sound/music.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "ground/program_end.h"
#include "game/sound/tunes.h"

namespace zumi {
namespace {

// Checks play_music by collecting the pairs of units and hertz it hands to its callback, where 0
// hertz means silence. Expected music is written as Note values, which entries_of flattens into
// the Entry lists that are compared. MusicState carries tempo, octave, note length and
// articulation from one text to the next, so tests either start with a fresh state or play other
// texts first on purpose. Faults arrive as ProgramEnd, and what was queued before them still
// counts.
struct Entry {
    int units;
    int hz;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << e.units << "u@" << e.hz;
}

// One note as it should come out: its tone, then its silence unless that is 0.
struct Note {
    int hz;
    int tone;
    int silence;
};

// Rests and legato notes have silence 0 and so give one entry, other notes two. The intro's 21
// notes and one rest therefore make 43 entries.
std::vector<Entry> entries_of(const std::vector<Note>& notes) {
    std::vector<Entry> out;
    for (const Note& n : notes) {
        out.push_back({n.tone, n.hz});
        if (n.silence != 0) out.push_back({n.silence, 0});
    }
    return out;
}

std::vector<Note> repeat(const std::vector<Note>& notes, int times) {
    std::vector<Note> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), notes.begin(), notes.end());
    return out;
}

std::vector<Note> operator+(std::vector<Note> a, const std::vector<Note>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int total_units(const std::vector<Entry>& entries) {
    return std::accumulate(entries.begin(), entries.end(), 0,
                           [](int sum, const Entry& e) { return sum + e.units; });
}

// Plays a text and returns what it queued; the text must not fail.
std::vector<Entry> play(std::string_view text, MusicState& state) {
    // The list receives entries in the order play_music hands them over, tone before silence, and
    // the comparisons rely on that order.
    std::vector<Entry> out;
    play_music(text, state, [&](std::uint16_t units, std::uint16_t hz) {
        out.push_back({units, hz});
    });
    return out;
}

// Starts from the default settings on each call, so texts played this way cannot influence each
// other.
std::vector<Entry> play(std::string_view text) {
    MusicState state;
    return play(text, state);
}

// Plays a text that must fail; returns what it queued before the fault.
std::vector<Entry> play_failing(std::string_view text, MusicState& state) {
    // Declared outside the try block so that the entries queued before the throw survive it.
    std::vector<Entry> out;
    try {
        play_music(text, state, [&](std::uint16_t units, std::uint16_t hz) {
            out.push_back({units, hz});
        });
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.why, EndReason::illegal_function_call) << text;
        return out;
    }
    // Reached only when play_music returned normally, since the handler returns by itself.
    ADD_FAILURE() << "\"" << text << "\" did not fail";
    return out;
}

// ---- The game's tunes, after the strings that come before them in the game ----

struct TuneCase {
    // entries and units repeat what notes already implies, as separate totals: a slip in a helper
    // such as repeat or entries_of would change the list but not these numbers.
    const char* name;
    std::vector<std::string_view> before;
    std::string_view tune;
    std::vector<Note> notes;
    int entries;
    int units;
    int tempo, octave, note_length;  // what the tune leaves
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TuneCase& c) { return os << c.name; }

class TuneTest : public ::testing::TestWithParam<TuneCase> {};

TEST_P(TuneTest, QueuesItsEntriesAndLeavesItsSettings) {
    const TuneCase& c = GetParam();
    MusicState state;
    // The entries of these texts are dropped; only the settings they leave in state matter to the
    // tune.
    for (std::string_view text : c.before) play(text, state);
    const std::vector<Entry> got = play(c.tune, state);

    EXPECT_EQ(got, entries_of(c.notes));
    EXPECT_EQ(got.size(), static_cast<std::size_t>(c.entries));
    EXPECT_EQ(total_units(got), c.units);
    EXPECT_TRUE(state.background);
    EXPECT_EQ(state.tempo, c.tempo);
    EXPECT_EQ(state.octave, c.octave);
    EXPECT_EQ(state.note_length, c.note_length);
}

// Octave 3 at tempo 143: eighths 106 + 15, sixteenths 53 + 7.
const Note C8{523, 106, 15}, D8{587, 106, 15}, E8{659, 106, 15}, G8{784, 106, 15};
const Note C16{523, 53, 7}, G16{784, 53, 7}, A16{880, 53, 7};
const Note rest8{0, 122, 0};

// The power-pill tune's letters, A B C E A B C E E B C E A B C E A G A A, at any pitches.
std::vector<Note> warble(Note a, Note b, Note c, Note e, Note g) {
    return {a, b, c, e, a, b, c, e, e, b, c, e, a, b, c, e, a, g, a, a};
}

// Eighth notes at tempo 255 (59 + 8): F E G in octave 4, then A B C D E F G in octave 3.
const std::vector<Note> death_run = {
    {1397, 59, 8}, {1319, 59, 8}, {1568, 59, 8}, {880, 59, 8}, {988, 59, 8},
    {523, 59, 8},  {587, 59, 8},  {659, 59, 8},  {699, 59, 8}, {784, 59, 8}};

// Tempo 155: length 26 is 29 + 4, 16 is 49 + 7, 8 is 98 + 14, 1 is 788 + 112.
const Note F_C26{523, 29, 4}, F_E26{659, 29, 4};

// The power-pill tune takes its octave and tempo from whatever played last, hence its three cases.
// After dot its A sounds at 1760 in octave 4, after death at 110 in octave 0. After the intro the
// tempo is 143 instead of 255, so its 20 notes take 14 units each, 280 in all, instead of 8 each
// and 160.
INSTANTIATE_TEST_SUITE_P(
    GameTunes, TuneTest,
    ::testing::Values(
        TuneCase{"intro_from_start", {}, tunes::intro,
                 {E8, G8, G8, G16, A16, G16, E8, C8, rest8, E8, G8, G8, E8, G8, C8, D8, E8, C16,
                  E8, D8, C8, C8},
                 43, 2419, 143, 3, 8},
        TuneCase{"dot",
                 {},
                 tunes::dot,
                 {{440, 7, 1}, {349, 7, 1}, {392, 7, 1}, {440, 7, 1}, {1175, 7, 1}},
                 10, 40, 255, 4, 64},
        TuneCase{"power_pill_after_dot", {tunes::dot}, tunes::power_pill,
                 warble({1760, 7, 1}, {1976, 7, 1}, {1047, 7, 1}, {1319, 7, 1}, {1568, 7, 1}),
                 40, 160, 255, 4, 64},
        TuneCase{"power_pill_after_death", {tunes::death}, tunes::power_pill,
                 warble({110, 7, 1}, {123, 7, 1}, {65, 7, 1}, {82, 7, 1}, {98, 7, 1}),
                 40, 160, 255, 0, 64},
        TuneCase{"power_pill_after_intro", {tunes::intro}, tunes::power_pill,
                 warble({880, 13, 1}, {988, 13, 1}, {523, 13, 1}, {659, 13, 1}, {784, 13, 1}),
                 40, 280, 143, 3, 64},
        TuneCase{"death", {}, tunes::death,
                 death_run + std::vector<Note>{{93, 479, 68}, {98, 479, 68}},
                 24, 1764, 255, 0, 1},
        TuneCase{"ghost_eaten", {}, tunes::ghost_eaten, death_run, 20, 670, 255, 0, 1},
        TuneCase{"fanfare", {}, tunes::fanfare,
                 std::vector<Note>{F_C26, F_C26, {523, 49, 7}} +
                     repeat({F_C26, {523, 98, 14}}, 3) +
                     repeat({F_E26, {784, 98, 14}}, 5) +
                     std::vector<Note>{F_E26, {523, 788, 112}},
                 42, 2215, 155, 3, 26}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The worn state reaches the intro with tempo 255 and length 64 instead of 120 and 4, so the
// result matches only if the intro sets both itself.
TEST(Tunes, IntroSoundsTheSameWhateverCameBefore) {
    MusicState fresh;
    const std::vector<Entry> first = play(tunes::intro, fresh);

    MusicState worn;
    for (std::string_view t : {tunes::fanfare, tunes::death, tunes::power_pill, tunes::dot}) {
        play(t, worn);
    }
    worn.articulation = Articulation::normal;  // no tune changes it
    EXPECT_EQ(play(tunes::intro, worn), first);
}

// ---- Pitches ----

struct PitchCase {
    std::string_view text;
    int hz;
};

// Each lower octave halves the frequency of octave 6, rounded once at the end. B is 7902 there, so
// octave 1 gives 7902 / 32 = 246.9, rounded to 247. C is 4186, and octave 4 gives 1046.5, which
// goes up to the 1047 seen in later tests.
TEST(Pitch, OctaveSixHalvedAndRoundedHalvesUp) {
    const PitchCase cases[] = {
        {"O2A", 440},  {"O3C", 523},  {"O3B", 988},   {"O3F", 699},  {"O0F#", 93},
        {"O0G", 98},   {"O0C", 65},   {"O6C", 4186},  {"O6B", 7902}, {"O5A#", 3730},
        {"O1B", 247},  {"O4D", 1175}, {"N1", 65},     {"N84", 7902}, {"N34", 440},
    };
    for (const PitchCase& c : cases) {
        MusicState state;
        // Legato leaves no silence after a note, so each text queues exactly one entry.
        state.articulation = Articulation::legato;
        const std::vector<Entry> got = play(c.text, state);
        ASSERT_EQ(got.size(), 1u) << c.text;
        EXPECT_EQ(got[0].hz, c.hz) << c.text;
    }
}

TEST(Pitch, NoteNumbersMatchLettersInEveryOctave) {
    const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int n = 1; n <= 84; ++n) {
        // Note numbers start at 1 for C in octave 0. N34 gives 33 / 12 = 2 and 33 % 12 = 9, which
        // is A in octave 2.
        const int octave = (n - 1) / 12;
        const std::string by_letter =
            "ML O" + std::to_string(octave) + names[(n - 1) % 12];
        const std::string by_number = "ML N" + std::to_string(n);
        EXPECT_EQ(play(by_number), play(by_letter)) << by_number << " vs " << by_letter;
    }
}

// Only the five semitones between two natural notes have these spellings. Suffixes that would land
// on a natural note, such as E# or C-, are faults and are tested as such below.
TEST(Pitch, SuffixSpellingsOfTheSameSemitoneAgree) {
    const std::vector<std::vector<std::string_view>> same = {
        {"C#", "C+", "D-"}, {"D#", "D+", "E-"}, {"F#", "F+", "G-"},
        {"G#", "G+", "A-"}, {"A#", "A+", "B-"},
    };
    for (int octave = 0; octave <= 6; ++octave) {
        const std::string o = std::string("O").append(std::to_string(octave));
        for (const auto& group : same) {
            const auto first = play(o + std::string(group[0]));
            for (std::string_view spelling : group) {
                EXPECT_EQ(play(o + std::string(spelling)), first) << o << spelling;
            }
        }
    }
}

// N80 lies in octave 6, yet the A after it still sounds at 440, the pitch of octave 2.
TEST(Pitch, NoteNumberLeavesTheOctaveAlone) {
    MusicState state;
    state.articulation = Articulation::legato;
    const std::vector<Entry> got = play("O2 N80 A", state);
    EXPECT_EQ(state.octave, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].hz, 440);
}

// ---- Durations, dots, articulation ----

struct DurationCase {
    std::string_view text;  // played legato, so one entry carries the whole duration
    int units;
};

// The rows fit a whole note of 139776 / tempo units, divided by the length, with fractions dropped
// each time. Tempo 143 gives 977, and 977 / 8 gives 122. Each dot then multiplies by 1.5 and drops
// the fraction again, so 291 becomes 436 and then 654. C0 falls back to the default length, 8 in
// that row.
TEST(Duration, WholeNoteSplitByTempoAndLength) {
    const DurationCase cases[] = {
        {"T120 L4 C", 291},  {"T255 L64 C", 8},   {"T143 L8 C", 122},
        {"T32 L1 C", 4368},  {"T155 L26 C", 34},  {"T255 C64", 8},
        {"L8 C4", 291},      {"L8 C0", 145},      {"L8 C", 145},
        {"C.", 436},         {"C..", 654},        {"C . ;.", 654},
        {"T143 C8.", 183},   {"N34.", 436},       {"T32L1C......", 49753},
    };
    for (const DurationCase& c : cases) {
        MusicState state;
        state.articulation = Articulation::legato;
        const std::vector<Entry> got = play(c.text, state);
        ASSERT_EQ(got.size(), 1u) << c.text;
        EXPECT_EQ(got[0].units, c.units) << c.text;
    }
}

// The 16 applies to its own note only: 1164 / 16 gives 72 units, and the next C is back at 145.
TEST(Duration, PerNoteLengthDoesNotChangeTheDefault) {
    MusicState state;
    state.articulation = Articulation::legato;
    EXPECT_EQ(play("L8 C16 C", state), (std::vector<Entry>{{72, 1047}, {145, 1047}}));
    EXPECT_EQ(state.note_length, 8);
}

// A duration has to fit the 16 bits the callback takes, at most 65535. The length is settled with
// all its dots before anything is queued, so no shortened note slips out.
TEST(Duration, DotThatPassesTheLimitFailsBeforeQueueing) {
    MusicState state;
    state.articulation = Articulation::legato;
    // 4368 grows to 49753 with six dots and to 74629 with the seventh.
    EXPECT_TRUE(play_failing("T32 L1 C.......", state).empty());
}

struct ArticulationCase {
    std::string_view text;
    std::vector<Entry> entries;
};

// Normal sounds 7/8 of a note and staccato 3/4, and tone and silence each drop their own fraction.
// An eighth of 122 units splits into 106 and 15, one unit less than the whole, while a rest keeps
// all 122. Totals must therefore be added up from the entries, not from the note lengths.
TEST(Articulation, SplitsNotesButNotRests) {
    const ArticulationCase cases[] = {
        {"T255 L64 O3 C", {{7, 523}, {1, 0}}},  // normal is the start setting
        {"MN T143 L8 O3 C", {{106, 523}, {15, 0}}},
        {"MN T255 L8 O3 C", {{59, 523}, {8, 0}}},
        {"MS T143 L8 O3 C", {{91, 523}, {30, 0}}},
        {"MS T255 L64 O3 C", {{6, 523}, {2, 0}}},
        {"ML T143 L8 O3 C", {{122, 523}}},
        {"MS T143 P8", {{122, 0}}},
        {"MN T143 L8 N0", {{122, 0}}},
    };
    for (const ArticulationCase& c : cases) {
        EXPECT_EQ(play(c.text), c.entries) << c.text;
    }
}

TEST(Articulation, StaysUntilChanged) {
    MusicState state;
    play("MS", state);
    EXPECT_EQ(play("T143 L8 O3 C", state), (std::vector<Entry>{{91, 523}, {30, 0}}));
    play("ML", state);
    // This text is only "C": tempo, length and octave also come from the text played two calls
    // earlier.
    EXPECT_EQ(play("C", state), (std::vector<Entry>{{122, 523}}));
}

// P0 queues nothing, with or without dots, whereas N0 is a rest of the default length. A plus sign
// before a length is accepted.
TEST(Rest, LengthsZeroAndDots) {
    const ArticulationCase cases[] = {
        {"T143 P8", {{122, 0}}},
        {"T143 P8.", {{183, 0}}},
        {"T143 P0", {}},
        {"T143 P0..", {}},
        {"T143 L8 N0", {{122, 0}}},
        {"T143 L8 N0.", {{183, 0}}},
        {"P+4", {{291, 0}}},
    };
    for (const ArticulationCase& c : cases) {
        EXPECT_EQ(play(c.text), c.entries) << c.text;
    }
}

// ---- Reading the text ----

TEST(Reading, CaseSpacesAndSemicolonsChangeNothing) {
    // Blanks and semicolons may stand even between the digits of a number or between a note and
    // its suffix, so "T1 5 5" is tempo 155.
    const std::string_view reference = "T155L26O3MSC#8.D-";
    MusicState ref_state;
    const std::vector<Entry> ref = play(reference, ref_state);
    // Guards the comparisons below, which would prove nothing if the reference had queued no
    // entries.
    ASSERT_FALSE(ref.empty());

    for (std::string_view text : {"t155l26o3msc#8.d-", "T1 5 5 L2 6 O 3 M S C # 8 . D -",
                                  ";T;155;L;26;O;3;M;S;C;#;8;.;D;-;", " t 1;5 5l26o3 m s c#8 .d- "}) {
        MusicState state;
        EXPECT_EQ(play(text, state), ref) << text;
        EXPECT_EQ(state.tempo, ref_state.tempo) << text;
        EXPECT_EQ(state.note_length, ref_state.note_length) << text;
        EXPECT_EQ(state.octave, ref_state.octave) << text;
        EXPECT_EQ(state.articulation, ref_state.articulation) << text;
    }
}

struct SettingCase {
    std::string_view text;
    int tempo, note_length, octave;
};

// Numbers are reduced modulo 256 before their range is checked: T399 is 143, and O-250 is 6. A
// sign without digits counts as 0, which is a valid octave. Blanks do not end a number, so "T1 2 3
// 4 5" is 12345, which leaves 57.
TEST(Reading, NumbersCountModulo256) {
    const SettingCase cases[] = {
        {"T399", 143, 4, 4},     {"L257", 120, 1, 4},   {"O-250", 120, 4, 6},
        {"O+3", 120, 4, 3},      {"T-1", 255, 4, 4},    {"T00255", 255, 4, 4},
        {"T65791", 255, 4, 4},   {"T1 2 3 4 5", 57, 4, 4},
        {"O-", 120, 4, 0},       {"O+", 120, 4, 0},     {"T255 T32", 32, 4, 4},
    };
    for (const SettingCase& c : cases) {
        MusicState state;
        EXPECT_TRUE(play(c.text, state).empty()) << c.text;
        EXPECT_EQ(state.tempo, c.tempo) << c.text;
        EXPECT_EQ(state.note_length, c.note_length) << c.text;
        EXPECT_EQ(state.octave, c.octave) << c.text;
    }
}

// Leading zeros count as digits. A fifth digit is accepted only if the text ends right after it;
// the same number followed by D fails before even the C is queued.
TEST(Reading, FiveDigitNoteLengthOnlyAtTheEnd) {
    MusicState state;
    state.articulation = Articulation::legato;
    EXPECT_EQ(play("C00008", state), (std::vector<Entry>{{145, 1047}}));
    EXPECT_EQ(play("C00264", state), (std::vector<Entry>{{145, 1047}}));  // 264 is 8
    EXPECT_TRUE(play_failing("C00008D", state).empty());
}

TEST(Reading, EmptyTextAndSettingsOnlyQueueNothing) {
    MusicState state;
    EXPECT_TRUE(play("", state).empty());
    EXPECT_TRUE(play(" ;; ", state).empty());
    EXPECT_TRUE(play("MBMFMLMSMN O0 L64 T255 P0", state).empty());
    // MF comes after MB in the text, and the later of the two decides.
    EXPECT_FALSE(state.background);
}

// ---- Faults ----

TEST(Faults, IllegalFunctionCall) {
    // T287 fails because it reduces to 31, one below the lowest tempo, and N-1 because it reduces
    // to 255, above 84. A command that needs a number fails without one. The last row holds
    // numbers with too many digits, or with five digits and something after them, where even a
    // blank is too much.
    const std::string_view texts[] = {
        "T31", "T287", "T", "TC", "T#", "O7", "O", "OC", "L65", "L0", "L#", "L", "LA",
        "N85", "N-1", "N", "P65", "P-1", "P",
        "C65", "C255", "C-", "B#", "B+", "E#", "E+", "F-", "H", "Z", "X", "I",
        "M", "MX", "MA", "M#", "<", ">", ",", ".", "#", "+", "-", "=", "4", "{",
        "\xE3", "\x81",
        "T00120C", "T00120 ", "T000120", "O000000", "C000008", "T1234567",
    };
    for (std::string_view text : texts) {
        MusicState state;
        EXPECT_TRUE(play_failing(text, state).empty()) << "\"" << text << "\"";
    }
}

// Nothing is undone on a fault. A and F stay queued, and O7 is refused before it is stored, so the
// octave is still 2.
TEST(Faults, EntriesBeforeTheFaultStayQueuedAndSettingsStay) {
    MusicState state;
    const std::vector<Entry> got = play_failing("MB T255 L64 O2 A F O7 G", state);
    EXPECT_EQ(got, (std::vector<Entry>{{7, 440}, {1, 0}, {7, 349}, {1, 0}}));
    EXPECT_TRUE(state.background);
    EXPECT_EQ(state.tempo, 255);
    EXPECT_EQ(state.octave, 2);
}

// A note takes one suffix at most. C+ is complete and queued as 554 hertz, 254 + 36 units, before
// the second sign is read as a command and fails.
TEST(Faults, ASecondSuffixIsAStrayCommandAfterTheNote) {
    for (std::string_view text : {"O3C+-", "O3C#+", "O3C##"}) {
        MusicState state;
        EXPECT_EQ(play_failing(text, state), (std::vector<Entry>{{254, 554}, {36, 0}})) << text;
    }
}

TEST(Faults, AnEndRaisedByTheQueueStopsTheText) {
    // A break found by the queue ends the program inside play_music, as it is.
    MusicState state;
    std::vector<int> seen;
    try {
        // The "<" at the end is a fault of its own, so a text that went on past the break would
        // end with another reason than brk.
        play_music("T255L64CDE<", state, [&](std::uint16_t, std::uint16_t hz) {
            // Silences are skipped, so the break falls on the tone of the second note, D, and E is
            // never reached.
            if (hz != 0) seen.push_back(hz);
            if (seen.size() == 2) throw ProgramEnd{EndReason::brk};
        });
        FAIL() << "no end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.why, EndReason::brk);
    }
    EXPECT_EQ(seen, (std::vector<int>{1047, 1175}));
}

}  // namespace
}  // namespace zumi

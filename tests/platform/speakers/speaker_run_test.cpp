// SPDX-License-Identifier: MIT
// Whole headless runs with --wav: the file against the entries the run played.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/live/real_clock.h"
#include "platform/sound/speaker_devices.h"
#include "platform/sound/square_synth.h"
#include "tests/platform/speakers/game_run.h"
#include "tests/platform/speakers/square_signal.h"

namespace zumi {
namespace {

using testing::GameRun;
using testing::run_game;
using testing::temp_path;

// The break key cuts the title tune short and later ends the game; then three lives lost.
const char* const break_script =
    "display mono\nstart 23:59:58.40\nat 4200 press break\nat 4300 press 1\nat p5 press left\n"
    "at p12 press break\n";
const char* const lives_script =
    "at q1 press 2\nat p2 press left\nat p20 press up\nat p26 press right\nat p40 press down\nat q2 press "
    "n\n";

// The output stream is a temporary, so the file is flushed and closed before the path is returned
// and another process can read the script whole.
std::string write_script(const std::string& name, const std::string& text) {
    const auto path = temp_path(name);
    std::ofstream(path) << text;
    return path;
}

// Binary mode keeps every byte, so two WAV files can be compared exactly. A file that cannot be
// opened reads as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The result keeps its fraction of a sample, since a tone may start or end between two samples;
// the comparisons below allow for one sample of difference.
double position(Tick t) { return static_cast<double>(t) * sample_rate / ticks_per_second; }

// What the samples should show: each tone, and silence (silent entries, gaps) in between.
std::vector<testing::Stretch> expected_stretches(const std::vector<ToneEntry>& played, double end) {
    // Entries must come in time order: `at` only moves forward, and each tone is placed after the
    // silence that leads up to it.
    std::vector<testing::Stretch> out;
    double at = 0;  // where the stretches so far end
    // A silence that follows a silence lengthens it instead of adding another, because nothing in
    // the samples parts two rests in a row. A `to` at or before `at` adds nothing.
    const auto silence_to = [&](double to) {
        if (to <= at) return;
        if (!out.empty() && !out.back().tone)
            out.back().end = to;
        else
            out.push_back({at, to, false, 0});
        at = to;
    };
    for (const ToneEntry& e : played) {
        // An entry cut off at its own start leaves no sound and no time behind it.
        if (e.end == e.start) continue;
        const Tick divisor = e.hz == 0 ? 0 : timer_divisor(e.hz);
        // The half period in samples is divisor * 24000 / ticks_per_second: a 440 Hz tone has
        // about 54.5. At 24000 Hz it is down to one sample, and from there up the entry is
        // expected as silence, just as one with hz 0 is.
        if (e.hz == 0 || ticks_per_second >= divisor * 24000) {
            silence_to(position(e.end));
            continue;
        }
        silence_to(position(e.start));
        out.push_back({position(e.start), position(e.end), true,
                       static_cast<double>(divisor) * 24000 / ticks_per_second});
        at = position(e.end);
    }
    silence_to(end);
    // The same half-sample limit as in find_stretches, so that the two lists can be compared index
    // by index.
    std::erase_if(out, [](const testing::Stretch& s) { return s.end - s.start < 0.5; });
    return out;
}

TEST(SpeakerRun, WavShowsEveryEntryOfTheRunAtItsPitchAndLength) {
    for (const char* script : {break_script, lives_script}) {
        SCOPED_TRACE(script);
        const auto path = temp_path("run.wav");
        auto speakers = open_speakers({.device = false, .volume = 70, .wav = path});
        const GameRun run = run_game(script, speakers->speaker());
        // The speakers are gone before the file is read back below.
        speakers.reset();

        // The ground truth is the run's own S and X lines: an entry starts when it is queued,
        // or when the one before it ends, unless a stop came between.
        std::istringstream trace(run.trace);
        std::size_t entries = 0, stops = 0;
        Tick end = 0;
        // Each pass takes the first word of a trace line; lines of other kinds are skipped by the
        // ignore at the bottom of the loop.
        for (std::string kind; trace >> kind;) {
            if (kind == "S") {
                Tick t;
                unsigned units, hz;
                trace >> t >> units >> hz;
                ASSERT_LT(entries, run.played.size());
                const ToneEntry& e = run.played[entries++];
                // If the entry before ends at 150, one queued at 100 starts at 150 and one queued
                // at 200 starts at 200.
                EXPECT_EQ(e.start, std::max(t, end)) << "entry " << entries;
                EXPECT_EQ(e.hz, hz) << "entry " << entries;
                // The full length from the trace, not e.end, which a stop may have brought
                // forward.
                end = e.start + units * ticks_per_unit;
            } else if (kind == "X") {
                Tick t;
                trace >> t;
                ASSERT_LT(stops, run.stops.size());
                EXPECT_EQ(run.stops[stops++], t);
                // After a stop nothing is left to wait for, so the next entry starts at its own
                // tick.
                end = 0;
            }
            trace.ignore(1 << 20, '\n');
        }
        EXPECT_EQ(entries, run.played.size());
        EXPECT_EQ(stops, run.stops.size());

        // From the samples alone, the DC blocker undone and up to the fade before the end:
        // where each tone starts and ends, and its pitch.
        const auto wav = testing::read_wav(path);
        ASSERT_EQ(wav.samples.size(), static_cast<std::size_t>(samples_before(run.stops.back()) + edge_reach));
        const std::int64_t faded = samples_before(run.stops.back()) - fade_samples;
        // The blocker is undone from the first sample on and the result cut afterwards, since each
        // value builds on the ones before it.
        std::vector<std::int16_t> square = testing::without_dc_blocker(wav.samples);
        square.resize(static_cast<std::size_t>(faded));
        const auto heard = testing::find_stretches(testing::find_edges(square, square_amplitude(70)),
                                                   static_cast<double>(square.size()));
        std::vector<ToneEntry> before_fade = run.played;
        const Tick fade_tick = static_cast<Tick>(faded) * ticks_per_second / sample_rate;
        // Entries are cut where the fade begins. With the fade at tick 1000, an entry from 900 to
        // 1100 ends at 1000, and one from 1050 to 1100 gets no length and is passed over by
        // expected_stretches.
        for (ToneEntry& e : before_fade) e.end = std::max(e.start, std::min(e.end, fade_tick));
        const auto expected = expected_stretches(before_fade, static_cast<double>(square.size()));
        ASSERT_EQ(heard.size(), expected.size());
        std::size_t tones = 0;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const auto& h = heard[i];
            const auto& e = expected[i];
            SCOPED_TRACE(::testing::Message() << "stretch " << i << " from sample " << e.start);
            EXPECT_NEAR(h.start, e.start, 1.0);
            EXPECT_NEAR(h.end - h.start, e.end - e.start, 1.0);
            ASSERT_EQ(h.tone, e.tone);
            if (!e.tone) {
                // In a silence the cone only settles: each sample is the last one, decayed.
                const auto last = static_cast<std::int64_t>(std::floor(e.end)) - edge_reach;
                // The samples within edge_reach of either end are left out, as the neighbouring
                // tones' edges still shape them.
                for (auto n = static_cast<std::int64_t>(std::ceil(e.start)) + edge_reach; n < last; ++n) {
                    const auto at = static_cast<std::size_t>(n);
                    // Rounding both samples to whole numbers explains a difference of up to about
                    // 1; the rest of the 1.5 is margin.
                    ASSERT_LE(std::abs(wav.samples[at] - DcBlocker::pole * wav.samples[at - 1]), 1.5)
                        << "at sample " << n;
                }
            } else if (e.end - e.start > 2 * e.half_period) {
                // Only tones longer than one whole period are judged by pitch; shorter ones are
                // still held to their start and length.
                ++tones;
                EXPECT_NEAR(h.half_period / e.half_period, 1.0, 0.005);
            }
        }
        // Keeps the test from passing on a run that had hardly any tones to judge.
        EXPECT_GT(tones, 20u);
    }
}

// The pace of the run is the timeline's alone: without a device, or without SDL2 at all, it
// is the very same run.
TEST(SpeakerRun, WithoutADeviceTheRunGoesOnInSilenceAndSaysWhy) {
    if (!ZUMIDOX_SOUND_DEVICE) GTEST_SKIP() << "built without SDL2: there is no device to miss";
    struct Case {
        const char* driver;
        std::string library;
        std::string mentioned;
    };
    // The first case fails on the driver's name, the second on loading the library; its driver is
    // one SDL has, so the reason has to come from the library.
    for (const Case& c : {Case{"nonexistent", sdl_library_name, "nonexistent"},
                          {"disk", "libzumidox-no-such-sdl.so.0", "cannot load libzumidox-no-such-sdl.so.0"}}) {
        SCOPED_TRACE(c.library);
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        RealClock clock;
        const auto path = temp_path("no-device.wav");
        auto speakers = open_speakers(
            {.device = true, .volume = 70, .wav = path, .clock = &clock, .sound_library = c.library});
        EXPECT_EQ(speakers->silence_reason().rfind("no audio device: ", 0), 0u) << speakers->silence_reason();
        EXPECT_NE(speakers->silence_reason().find(c.mentioned), std::string::npos) << speakers->silence_reason();
        // Prefix and reason together stay within 79 characters.
        EXPECT_LE(speakers->silence_reason().size(), 79u - 9);  // after "zumidox: "
        const GameRun silent = run_game(lives_script, speakers->speaker());
        speakers.reset();

        SilentSpeaker nothing;
        EXPECT_EQ(silent.trace, run_game(lives_script, nothing).trace);
        // The WAV has its full length even though the device could not be opened.
        EXPECT_EQ(testing::read_wav(path).samples.size(),
                  static_cast<std::size_t>(samples_before(silent.stops.back()) + edge_reach));
    }
}

// Returns the exit status, or -1, which no exit status equals, when the program did not exit
// normally. The arguments reach the shell unquoted, so paths in them must hold no spaces or shell
// characters.
int run_program_quietly(const std::string& args, const std::string& out, const std::string& err) {
    const int status =
        std::system((std::string(ZUMIDOX_PROGRAM) + " " + args + " >" + out + " 2>" + err).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SpeakerRun, HeadlessWavIsAPureFunctionOfTheScript) {
    const auto script = write_script("pure.script", lives_script);
    const auto in_process = temp_path("pure-in.wav");
    std::string trace;
    {
        // The inner scope destroys the speakers before the loop below reads their file.
        auto speakers = open_speakers({.device = false, .volume = 70, .wav = in_process});
        trace = run_game(lives_script, speakers->speaker()).trace;
    }
    for (const char* name : {"pure-1.wav", "pure-2.wav"}) {
        const auto wav = temp_path(name), out = temp_path("pure.out"), err = temp_path("pure.err");
        ASSERT_EQ(run_program_quietly("--headless --script " + script + " --wav " + wav, out, err), 0)
            << slurp(err);
        EXPECT_EQ(slurp(out), trace);
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing the bytes of both
        // files.
        EXPECT_TRUE(slurp(wav) == slurp(in_process)) << name;
    }
}

TEST(SpeakerRun, WavThatCannotBeWrittenRefusesTheRunBeforeItStarts) {
    const auto script = write_script("refused.script", lives_script);
    const auto out = temp_path("refused.out"), err = temp_path("refused.err");
    EXPECT_EQ(
        run_program_quietly("--headless --script " + script + " --wav /nonexistent-dir/x.wav", out, err), 2);
    EXPECT_EQ(slurp(err), "zumidox: cannot create /nonexistent-dir/x.wav: No such file or directory\n");
    // Empty output shows that no trace line was written before the refusal.
    EXPECT_EQ(slurp(out), "");
}

}  // namespace
}  // namespace zumi

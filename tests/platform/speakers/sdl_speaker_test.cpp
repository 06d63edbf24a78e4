// SPDX-License-Identifier: MIT
// The real device path, through SDL's own file driver: what leaves for the device against
// the WAV of the same calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/real_clock.h"
#include "platform/sound/sdl_speaker.h"
#include "platform/sound/speaker_devices.h"
#include "platform/sound/wav_writer.h"
#include "platform/sound/square_synth.h"
#include "tests/platform/speakers/game_run.h"
#include "tests/platform/speakers/square_signal.h"

namespace zumi {
namespace {

constexpr Tick units(Tick n) { return n * ticks_per_unit; }

// The square's edges, those a few samples apart as one (a flip just before a tone's end and
// the end itself look alike at a rate a little off the timeline's).
std::vector<testing::Edge> edges_of(std::vector<std::int16_t> samples, std::size_t until) {
    samples.resize(until);
    std::vector<testing::Edge> edges;
    for (const testing::Edge& e : testing::find_edges(testing::without_dc_blocker(samples), square_amplitude(70))) {
        if (!edges.empty() && e.at - edges.back().at < 3)
            edges.back().to = e.to;
        else
            edges.push_back(e);
    }
    return edges;
}

// SDL's file driver keeps no time of its own (it runs a few percent slow, more on a busy
// machine): the stream follows it at a rate a little off the timeline's, and catches up in
// the silences. So every edge of the WAV is in the stream, in order, as far from the one
// before as in the WAV give or take that rate (a silence may be shorter); no step is larger
// than the square's own edge; and the end fades out.
TEST(SdlSpeaker, FileDriverCarriesEveryEdgeOfTheWav) {
    const auto raw = testing::temp_path("device.raw"), wav = testing::temp_path("device.wav");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    RealClock clock;
    auto device = std::make_unique<SdlSpeaker>(clock, 70, sdl_library_name);
    ASSERT_EQ(device->why_not(), "");
    WavSpeaker file(wav, 70);
    struct Both final : Speaker {
        Speaker &a, &b;
        Both(Speaker& x, Speaker& y) : a(x), b(y) {}
        void play(Tick start, std::uint16_t u, std::uint16_t hz) override {
            a.play(start, u, hz);
            b.play(start, u, hz);
        }
        void stop(Tick at) override {
            a.stop(at);
            b.stop(at);
        }
    } speaker(*device, file);
    const auto reach = [&](Tick t) { std::this_thread::sleep_until(clock.wall_time(t)); };
    // Each call a moment before its tick, as the game's background music is queued: a call
    // held up past its tick is another matter (see LiveSpeaker's tests).
    const auto before = [&](Tick t) { reach(t - ticks_per_second / 20); };

    Tick t = ticks_per_second / 5;
    before(t);
    struct Note {
        std::uint16_t units, hz;
    };
    for (const Note n : {Note{106, 659},
                         {15, 0},
                         {106, 784},
                         {15, 0},
                         {6, 3800},
                         {6, 3800},
                         {3, 150},
                         {50, 2637},
                         {20, 0},
                         {200, 440}}) {
        speaker.play(t, n.units, n.hz);
        t += units(n.units);
    }
    for (int k = 0; k < 5; ++k) {
        const Tick at = t + static_cast<Tick>(k + 1) * ticks_per_second / 10;
        before(at);
        speaker.play(at, 6, 3800);
        speaker.play(at + units(6), 3, 150);
    }
    const Tick tune = t + ticks_per_second * 7 / 10, cut = tune + units(200) + 77;
    before(tune);
    speaker.play(tune, 500, 523);
    before(cut);
    speaker.stop(cut);
    const Tick end = cut + ticks_per_second / 10, last = end - units(30);
    before(last);
    speaker.play(last, 100, 330);  // sounds on through the end
    reach(end);
    device->finish(end);
    EXPECT_EQ(file.finish(end), "");
    const StreamRecord record = device->record();
    device.reset();

    const auto reference = testing::read_wav(wav).samples;
    const auto stream = testing::read_raw(raw);
    std::printf("rate %+.3f%% to %+.3f%%; %d skips in silences, %d after stalls, %d holds\n",
                (record.lowest_rate - 1) * 100, (record.highest_rate - 1) * 100, record.silent_skips,
                record.skips, record.holds);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(samples_before(end) + edge_reach));
    // The edges before the last tone, which the end cuts short. A machine so busy that SDL's
    // thread stalls for a tenth of a second makes the stream skip; then only the rest holds.
    if (record.skips + record.holds > 0) {
        std::printf("SDL's thread stalled: the edges of the WAV are not all looked for\n");
    } else {
        const auto before_last = static_cast<std::size_t>(samples_before(last));
        const auto expected = edges_of(reference, before_last);
        const auto heard = edges_of(stream, stream.size());
        ASSERT_GT(expected.size(), 1000u);
        ASSERT_GT(heard.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "edge " << i << " at sample " << expected[i].at);
            ASSERT_EQ(heard[i].from, expected[i].from);
            ASSERT_EQ(heard[i].to, expected[i].to);
            if (i == 0) continue;
            const double apart = expected[i].at - expected[i - 1].at, heard_apart = heard[i].at - heard[i - 1].at;
            if (expected[i].from == 0) {
                EXPECT_LE(heard_apart, apart * 1.006 + 0.5);
            } else {
                EXPECT_NEAR(heard_apart, apart, apart * 0.006 + 0.5);
            }
        }
    }
    EXPECT_LE(testing::largest_step(stream), testing::largest_step(reference));
    // The last tone fades out before the stream goes silent.
    const auto last_sound = static_cast<std::size_t>(
        std::find_if(stream.rbegin(), stream.rend(), [](std::int16_t v) { return v != 0; }).base() - stream.begin());
    ASSERT_GT(last_sound, 1000u);
    const auto loudest = [&](std::size_t from, std::size_t n) {
        int most = 0;
        for (std::size_t i = from; i < from + n; ++i) most = std::max(most, std::abs(int{stream[i]}));
        return most;
    };
    EXPECT_LT(loudest(last_sound - 48, 48), loudest(last_sound - 960, 480) / 6);
}

// After a second of silence the device closes; a tone played then opens it again and is
// heard whole, from its first edge to its last. SDL's file driver starts its file anew at
// each opening, so the file holds what the device played since it woke.
TEST(SdlSpeaker, SleepsInSilenceAndWakesForAToneWhole) {
    const auto raw = testing::temp_path("sleep.raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    RealClock clock;
    SdlSpeaker device(clock, 70, sdl_library_name);
    ASSERT_EQ(device.why_not(), "");
    device.play(clock.tick_now(), 50, 440);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!device.asleep() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(device.asleep()) << "the device stayed open through 10 s of silence";
    const Tick start = clock.tick_now(), length = units(200);
    device.play(start, 200, 523);
    while (clock.tick_now() < start + length + ticks_per_second / 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device.finish(clock.tick_now());
    EXPECT_EQ(device.naps().closes, 1);
    EXPECT_EQ(device.naps().wakes, 1);
    std::printf("woken for a tone at its own tick: it starts %.1f ms late\n", device.naps().latest_wake_ms);

    const auto stream = testing::read_raw(raw);
    const auto edges = edges_of(stream, stream.size());
    ASSERT_GE(edges.size(), 2u);
    const double heard = edges.back().at - edges.front().at;
    const auto expected = static_cast<double>(samples_before(length));
    EXPECT_NEAR(heard, expected, expected * 0.006 + 2) << "the tone is not heard whole";
    EXPECT_EQ(edges.front().from, 0);
    EXPECT_EQ(edges.back().to, 0);
}

// A replay watched at half speed, through SDL's file driver: the won game's first seconds of
// sound (its title's tunes, up to a long rest), each call a moment before its tick. Every tone of the WAV is in
// the stream, in order, at its pitch within a cent and twice its length within 2 ms; a tone
// that follows another without a rest starts where the doubled spacing puts it, within 2 ms;
// a rest may be shorter (the file driver runs slow, and the stream catches up in the rests),
// never longer. The figures are printed.
TEST(SdlSpeaker, HalfSpeedReplayKeepsEveryTonesPitchAndTwiceItsLength) {
    std::ifstream in(ZUMIDOX_CORPUS "/won-medium-colour.script");
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(script.empty());
    SilentSpeaker nothing;
    const testing::GameRun run = testing::run_game(script, nothing);
    // From the first sound up to the first rest that, doubled, would let the device sleep; at
    // most 4 s.
    ASSERT_FALSE(run.played.empty());
    const Tick first = run.played.front().start;
    Tick span = first + ticks_per_second * 4;
    for (std::size_t i = 1; i < run.played.size(); ++i)
        if (run.played[i].start > run.played[i - 1].end + ticks_per_second * 2 / 5) {
            span = std::min(span, run.played[i - 1].end);
            break;
        }

    const auto raw = testing::temp_path("slow.raw"), wav = testing::temp_path("slow.wav");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    RealClock clock;
    clock.set_rate(0.5);
    SdlSpeaker device(clock, 70, sdl_library_name);
    device.speed_changed();
    ASSERT_EQ(device.why_not(), "");
    // The sound starts 0.2 s after the device is open, however long it took to open.
    const Tick lead = clock.tick_now() + ticks_per_second / 5;
    WavSpeaker file(wav, 70);
    const auto reach = [&](Tick t) { std::this_thread::sleep_until(clock.wall_time(t)); };
    const Tick end = testing::make_calls_again(run, first, span, lead, reach, {&device, &file});
    reach(end);
    device.finish(end);
    EXPECT_EQ(file.finish(end), "");
    // A machine so busy that SDL's thread stalls for a tenth of a second makes the stream skip:
    // then the tones are not all there to be judged.
    const StreamRecord record = device.record();
    if (record.skips + record.holds > 0) {
        std::printf("SDL's thread stalled (%d skips, %d holds): the tones at half speed are not judged\n",
                    record.skips, record.holds);
        return;
    }
    const auto want = testing::sounds_of(testing::read_wav(wav).samples, square_amplitude(70)),
               got = testing::sounds_of(testing::read_raw(raw), square_amplitude(70));
    ASSERT_GT(want.size(), 10u);
    ASSERT_EQ(got.size(), want.size());
    double worst_cents = 0, worst_length = 0, worst_onset = 0, taken_up = 0;
    const double ms = sample_rate / 1000.0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "tone " << i << " at " << want[i].start / ms << " ms of the WAV");
        const double cents = std::abs(1200 * std::log2(got[i].half / want[i].half));
        const double length = std::abs((got[i].end - got[i].start) - 2 * (want[i].end - want[i].start)) / ms;
        worst_cents = std::max(worst_cents, cents);
        worst_length = std::max(worst_length, length);
        EXPECT_LE(cents, 1);
        EXPECT_LE(length, 2);
        if (i == 0) continue;
        const double rest = want[i].start - want[i - 1].end, heard_rest = got[i].start - got[i - 1].end;
        if (rest < ms) {
            const double onset = std::abs((got[i].start - got[i - 1].start) - 2 * (want[i].start - want[i - 1].start)) / ms;
            worst_onset = std::max(worst_onset, onset);
            EXPECT_LE(onset, 2);
        } else {
            EXPECT_LE(heard_rest, 2 * rest + 2 * ms);
            taken_up += std::max(0.0, 2 * rest - heard_rest) / ms;
        }
    }
    std::printf("half speed, %zu tones: pitch within %.2f cents, lengths within %.2f ms, onsets after a tone "
                "within %.2f ms; %.0f ms taken up in the rests\n",
                want.size(), worst_cents, worst_length, worst_onset, taken_up);
}

std::string stderr_of(const std::function<void()>& run) {
    const auto path = testing::temp_path("stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SDL's file driver announces itself in SDL's log; ALSA's library, on a machine without a
// sound card, writes a dozen lines to stderr. Neither may reach the game's screen.
TEST(SdlSpeaker, AudioSystemsOwnMessagesStayOffTheScreen) {
    ::setenv("SDL_DISKAUDIOFILE", testing::temp_path("quiet.raw").c_str(), 1);
    for (const char* driver : {"disk", "alsa"}) {
        SCOPED_TRACE(driver);
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        RealClock clock;
        EXPECT_EQ(stderr_of([&] {
                      auto speakers =
                          open_speakers({.device = true, .volume = 70, .wav = "", .clock = &clock});
                      speakers->speaker().play(clock.tick_now(), 20, 440);
                  }),
                  "");
    }
}

}  // namespace
}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/sound/square_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/platform/speakers/square_signal.h"

namespace zumi {
namespace {

using testing::amplitude_at;
using testing::find_edges;

// Rounds toward zero, to a whole tick.
constexpr Tick seconds(double s) { return static_cast<Tick>(s * ticks_per_second); }
constexpr double position(Tick t) { return static_cast<double>(t) * sample_rate / ticks_per_second; }
// The pitch that really sounds for an asked `hz`: the divisor is a whole number, so 440 gets
// divisor 2711 and sounds at about 440.13 Hz.
double pitch(std::uint16_t hz) {
    return static_cast<double>(ticks_per_second) / static_cast<double>(timer_divisor(hz));
}

const float amplitude = square_amplitude(70);

// Samples `first` to `first + n - 1` of the track as 16-bit PCM; `first` may be negative, for the
// time before tick 0.
std::vector<std::int16_t> render(ToneTrack& track, std::int64_t first, std::int64_t n) {
    std::vector<float> levels(static_cast<std::size_t>(n));
    track.render(first, levels);
    std::vector<std::int16_t> out;
    for (const float v : levels) out.push_back(pcm_sample(v * amplitude));
    return out;
}

std::vector<std::int16_t> one_tone(std::uint16_t hz) {
    ToneTrack track(4, ToneTrack::Room::grows);
    track.play(0, seconds(2), hz);
    // Samples 24000 to 71999 of a tone of 96000: half a second is left out at either end, so the
    // tone's start and stop do not spread into the measured spectrum.
    return render(track, sample_rate / 2, sample_rate);  // a second from the middle
}

// Where k * f lands after sampling at 48 kHz.
double folded(double f) {
    // For example, 50000 Hz wraps to 2000 Hz, while 30000 Hz stays past the middle and mirrors to
    // 18000 Hz.
    const double r = std::fmod(f, static_cast<double>(sample_rate));
    return r > sample_rate / 2 ? sample_rate - r : r;
}

TEST(SquareSynth, HighTonesSoundAtTheTimersPitchWithoutAliases) {
    const std::uint16_t pitches[] = {150, 440, 3800, 7902};
    for (const std::uint16_t hz : pitches) {
        SCOPED_TRACE(hz);
        const auto samples = one_tone(hz);
        const double f = pitch(hz);
        // A square's fundamental is 4/pi of its level; the asked pitch, when the divisor
        // misses it (7902 gives 7954.5), is not there.
        EXPECT_NEAR(amplitude_at(samples, f), 4 / std::numbers::pi * amplitude, 0.01 * amplitude);
        // Of these pitches only 7902 gets here; 3800 sounds at about 3812 Hz, too close to the
        // asked pitch for this check.
        if (std::abs(f - hz) > 20) {
            EXPECT_LT(amplitude_at(samples, hz), 0.01 * amplitude);
        }
        // Every odd harmonic above the Nyquist frequency folds back somewhere; none may be
        // heard. One that lands on a harmonic of the tone itself cannot be told from it.
        const auto on_a_harmonic = [&](double at) {
            // Steps of 2f from f visit f, 3f, 5f and so on, the harmonics a square really has.
            for (double m = f; m < sample_rate / 2; m += 2 * f)
                if (std::abs(at - m) < 30) return true;
            return false;
        };
        double worst = 0;
        int aliases = 0;
        for (int k = 1; k * f < 10 * sample_rate; k += 2) {
            const double at = folded(k * f);
            // At 7954.5 Hz, 3f is 23864 Hz and belongs to the tone, so it is skipped; 5f is 39773
            // Hz, folds to 8227 Hz and is measured.
            if (k * f <= sample_rate / 2 || on_a_harmonic(at)) continue;
            worst = std::max(worst, amplitude_at(samples, at));
            ++aliases;
        }
        if (hz == 150) continue;  // every alias lands 3 Hz off a harmonic
        // Without this, a loop that skipped every harmonic would leave `worst` at 0 and pass the
        // next check having measured nothing.
        EXPECT_GT(aliases, 5);
        // -80 dB is a ten-thousandth of the fundamental's amplitude.
        EXPECT_LT(20 * std::log10(worst / amplitude_at(samples, f)), -80.0);
    }
}

TEST(SquareSynth, PitchesAtOrAboveNyquistAreSilenceAndLowOnesStillSound) {
    struct Case {
        std::uint16_t hz;
        bool heard;
    };
    // What counts is the pitch the divisor gives: 23000 has divisor 51 and sounds at about 23396
    // Hz, below Nyquist, while 24000 has 49, about 24351 Hz, and must be exactly zero throughout.
    for (const Case c : {Case{1, true},
                         {36, true},
                         {37, true},
                         {20000, true},
                         {23000, true},
                         {24000, false},
                         {30000, false},
                         {65535, false}}) {
        SCOPED_TRACE(c.hz);
        const auto samples = one_tone(c.hz);
        const bool heard = std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(SquareSynth, SilentEntryIsSilentForItsWholeLength) {
    ToneTrack track(8, ToneTrack::Room::grows);
    const Tick a = 3 * 2048, b = a + 100 * 2048, c = b + 20 * 2048;
    track.play(0, a, 3800);
    track.play(a, b, 0);
    track.play(b, c, 3800);
    const auto s = render(track, 0, samples_before(c) + edge_reach);
    // Only the reach of the edges either side of it touches the silence.
    for (auto n = samples_before(a) + edge_reach; n < samples_before(b) - edge_reach; ++n)
        ASSERT_EQ(s[static_cast<std::size_t>(n)], 0) << n;
    // Samples just outside the silence must still sound, so the tones cannot pass by stopping
    // early or starting late.
    for (const auto n : {samples_before(a) - 2, samples_before(b) + 1})
        EXPECT_NE(s[static_cast<std::size_t>(n)], 0);
}

// The PC's square: +1 from the entry's tick, flipping every half divisor (half ticks for an
// odd one), back to 0 at the end; back-to-back entries meet without a gap.
TEST(SquareSynth, EdgesFallAtTheirTicks) {
    struct Entry {
        Tick start, end;
        std::uint16_t hz;
    };
    const std::vector<Entry> entries{{1001, 1001 + 200 * 2048, 440},               // divisor 2711, odd
                                     {1001 + 200 * 2048, 1001 + 330 * 2048, 523},  // meets it
                                     {1001 + 400 * 2048, 1001 + 470 * 2048, 150}};
    ToneTrack track(8, ToneTrack::Room::grows);
    std::vector<testing::Edge> expected;
    int level = 0;
    // Records an edge only when the level changes, so an entry that starts while the square is
    // already at +1 adds none.
    const auto step = [&](double at, int to) {
        if (to != level) expected.push_back({at, level, to});
        level = to;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        track.play(e.start, e.end, e.hz);
        step(position(e.start), 1);
        const Tick d = timer_divisor(e.hz);
        // Counts in half ticks so that odd divisors stay exact: the first flip of the 440 entry is
        // at 2 * 1001 + 2711 = 4713 half ticks, tick 2356.5, or sample 94.80. A flip that would
        // fall right on the end is left out.
        for (Tick k = 1; e.start * 2 + k * d < e.end * 2; ++k)
            step(static_cast<double>(e.start * 2 + k * d) * sample_rate / (2.0 * ticks_per_second),
                 k % 2 ? -1 : 1);
        // Where the next entry starts on this very tick, its own step to +1 takes the place of the
        // return to 0.
        if (i + 1 == entries.size() || entries[i + 1].start != e.end) step(position(e.end), 0);
    }
    const auto edges = find_edges(render(track, 0, samples_before(entries.back().end) + 100), amplitude);
    ASSERT_EQ(edges.size(), expected.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // A twentieth of a sample is about a microsecond, so an edge snapped to whole samples
        // would fail.
        EXPECT_NEAR(edges[i].at, expected[i].at, 0.05) << i;
        EXPECT_EQ(edges[i].from, expected[i].from) << i;
        EXPECT_EQ(edges[i].to, expected[i].to) << i;
    }
}

TEST(SquareSynth, RenderingInPiecesGivesTheSameSamples) {
    ToneTrack track(16, ToneTrack::Room::grows);
    Tick t = 777;
    const std::uint16_t pitches[] = {3800, 0, 7902, 150, 0, 440, 37, 65535, 1000};
    for (const std::uint16_t hz : pitches) {
        track.play(t, t + 37 * 2048, hz);
        t += 37 * 2048;
    }
    const std::int64_t n = samples_before(t) + 2 * edge_reach;
    const auto whole = render(track, -50, n);
    // Sizes from single samples to 5000, longer than an entry's 3048 or so, put the joins at many
    // places within tones, silences and edges. The same track serves every pass, so rendering must
    // not use up its entries.
    for (const std::int64_t piece : {1, 7, 480, 1023, 1024, 1025, 5000}) {
        SCOPED_TRACE(piece);
        std::vector<std::int16_t> pieces;
        for (std::int64_t at = 0; at < n; at += piece) {
            const auto part = render(track, -50 + at, std::min(piece, n - at));
            pieces.insert(pieces.end(), part.begin(), part.end());
        }
        EXPECT_EQ(pieces, whole);
    }
}

TEST(SquareSynth, StopCutsAsIfTheEntryEndedThereAndDropsWhatWasPlannedAfter) {
    const Tick cut = 100 * 2048 + 313;
    ToneTrack stopped(8, ToneTrack::Room::grows), ended(8, ToneTrack::Room::grows);
    stopped.play(0, 300 * 2048, 880);
    stopped.play(300 * 2048, 400 * 2048, 440);
    stopped.stop(cut);
    ended.play(0, cut, 880);
    // Runs to where the dropped second entry would have ended, so anything left of it would show
    // up as a difference.
    const std::int64_t n = samples_before(400 * 2048) + edge_reach;
    EXPECT_EQ(render(stopped, 0, n), render(ended, 0, n));
    EXPECT_EQ(stopped.last_end(), cut);
}

TEST(SquareSynth, FixedTrackRefusesBeyondItsRoomUntilItForgets) {
    ToneTrack track(2, ToneTrack::Room::fixed);
    EXPECT_TRUE(track.play(0, 2048, 440));
    EXPECT_TRUE(track.play(2048, 4096, 440));
    EXPECT_FALSE(track.play(4096, 6144, 440));
    // Takes a sample number, not a tick; the first entry's last edge still sounds up to
    // `edge_reach` samples past its end, so the entry can go only after that.
    track.forget_before(samples_before(2048) + edge_reach + 1);  // the first is over
    EXPECT_TRUE(track.play(4096, 6144, 440));
    // Forgetting freed one place, not two: the second entry still holds the other.
    EXPECT_FALSE(track.play(6144, 8192, 440));
}

}  // namespace
}  // namespace zumi

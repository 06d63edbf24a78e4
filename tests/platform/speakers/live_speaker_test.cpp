// SPDX-License-Identifier: MIT
#include "platform/sound/live_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

#include "tests/platform/speakers/square_signal.h"

namespace zumi {
namespace {

constexpr std::int64_t block = 480;
constexpr Tick units(Tick n) { return n * ticks_per_unit; }
// The first tick at which the clock stands at sample n.
constexpr Tick tick_of(std::int64_t n) {
    return (static_cast<Tick>(n) * ticks_per_second + sample_rate - 1) / sample_rate;
}

// The game's side: a call made once the clock has reached `when`, as the game makes it.
struct Call {
    Tick when;
    std::function<void(LiveSpeaker&)> make;
};

// The device asks for a block at each of `clock`'s readings; the game's calls come in
// between, each as soon as the clock has passed its tick.
std::vector<std::int16_t> run_device(LiveSpeaker& live, const std::vector<Tick>& clock,
                                     std::vector<Call> calls) {
    std::vector<std::int16_t> heard;
    std::size_t next_call = 0;
    for (const Tick now : clock) {
        for (; next_call < calls.size() && calls[next_call].when <= now; ++next_call)
            calls[next_call].make(live);
        std::vector<std::int16_t> out(block);
        live.fill(out, now);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    return heard;
}

// The entries as a device stream at the timeline's own rate sounds them: through the DC
// blocker (square: without it).
std::vector<std::int16_t> offline(const std::vector<ToneEntry>& entries, std::int64_t first, std::size_t n,
                                  bool square = false) {
    ToneTrack track(64, ToneTrack::Room::grows, Band::device);
    for (const ToneEntry& e : entries) track.play(e.start, e.end, e.hz);
    std::vector<float> levels(n);
    track.render(first, levels);
    DcBlocker cone;
    std::vector<std::int16_t> out;
    for (const float v : levels) out.push_back(pcm_sample((square ? v : cone.pass(v)) * square_amplitude(70)));
    return out;
}

Call play(Tick when, Tick start, std::uint16_t u, std::uint16_t hz) {
    return {when, [=](LiveSpeaker& s) { s.play(start, u, hz); }};
}

const std::int64_t origin = sample_rate;  // the device starts a second into the game

std::vector<Tick> steady_clock_readings(std::size_t fills) {
    std::vector<Tick> clock;
    for (std::size_t k = 0; k < fills; ++k)
        clock.push_back(tick_of(origin + static_cast<std::int64_t>(k) * block));
    return clock;
}

std::size_t zeros_from(const std::vector<std::int16_t>& s, std::size_t from) {
    std::size_t n = from;
    while (n < s.size() && s[n] == 0) ++n;
    return n - from;
}

// Entries that start the moment they are queued, the worst case for the latency, and a stop
// in the middle of a tone.
TEST(LiveSpeaker, StreamIsTheTimelineAFixedLatencyBehindTheClock) {
    LiveSpeaker live(70, block);
    const Tick t1 = tick_of(origin) + ticks_per_second / 10, t2 = t1 + ticks_per_second / 3;
    const Tick cut = t2 + units(3) + units(177) + 5;
    const std::vector<Call> calls{play(t1, t1, 6, 3800),
                                  play(t1, t1 + units(6), 3, 150),
                                  play(t1, t1 + units(9), 100, 0),
                                  play(t1, t1 + units(109), 50, 440),
                                  play(t2, t2, 3, 150),
                                  play(t2, t2 + units(3), 1000, 7902),
                                  {cut, [=](LiveSpeaker& s) { s.stop(cut); }}};
    const auto heard = run_device(live, steady_clock_readings(100), calls);
    const std::vector<ToneEntry> entries{{t1, t1 + units(6), 3800},
                                         {t1 + units(6), t1 + units(9), 150},
                                         {t1 + units(109), t1 + units(159), 440},
                                         {t2, t2 + units(3), 150},
                                         {t2 + units(3), cut, 7902}};
    EXPECT_EQ(heard, offline(entries, origin - live.latency(), heard.size()));
    EXPECT_LE(live.latency(), sample_rate * 30 / 1000);
    EXPECT_EQ(live.record().lowest_rate, 1.0);
    EXPECT_EQ(live.record().highest_rate, 1.0);
    EXPECT_EQ(live.record().late_calls, 0);
}

// The end of the program fades the sound out just before it; then the stream is silent and
// says so, and a stream not yet there does not.
TEST(LiveSpeaker, EndFadesOutBeforeItsTickAndThenTheStreamIsSilent) {
    LiveSpeaker live(70, block), early(70, block);
    const Tick t1 = tick_of(origin), end = t1 + ticks_per_second / 2 + 999;
    const std::vector<Call> calls{play(t1, t1, 1000, 440), {end, [=](LiveSpeaker& s) { s.end(end); }}};
    const auto heard = run_device(live, steady_clock_readings(100), calls);
    EXPECT_TRUE(live.ended());
    const std::vector<std::int16_t> full = offline({{t1, t1 + units(1000), 440}}, origin - live.latency(), heard.size());
    const auto at_end = static_cast<std::size_t>(samples_before(end) - (origin - live.latency()));
    ASSERT_LT(at_end, heard.size());
    // Sound as it was up to the fade, none after the end.
    const std::size_t fade = at_end - static_cast<std::size_t>(fade_samples) - block;
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(fade), full.begin()));
    EXPECT_EQ(zeros_from(heard, at_end), heard.size() - at_end);
    EXPECT_LE(testing::largest_step(heard), testing::largest_step(full));

    const Tick told = t1 + ticks_per_second / 10;
    run_device(early, steady_clock_readings(30), {play(t1, t1, 1000, 440), {told, [=](LiveSpeaker& s) { s.end(end); }}});
    EXPECT_FALSE(early.ended());
}

// Sign changes of the nonzero samples: the flips of a tone, and the cone's swing after it.
std::size_t sign_changes(const std::vector<std::int16_t>& s) {
    std::size_t n = 0;
    int last = 0;
    for (const std::int16_t v : s) {
        if (v == 0) continue;
        const int sign = v > 0 ? 1 : -1;
        n += last != 0 && sign != last;
        last = sign;
    }
    return n;
}

int loudest(std::span<const std::int16_t> s) {
    int most = 0;
    for (const std::int16_t v : s) most = std::max(most, std::abs(int{v}));
    return most;
}

// While the clock stands still, the stream plays what the timeline holds, fades out, holds,
// and fades in again where it stopped: the paused time neither sounds nor is lost.
TEST(LiveSpeaker, PausedClockFadesTheStreamOutAndInWhereItStopped) {
    LiveSpeaker live(70, block);
    const Tick t1 = tick_of(origin) + ticks_per_second / 10;
    std::vector<Tick> clock;
    for (std::int64_t k = 0; k < 200; ++k) {
        const std::int64_t frozen = std::clamp<std::int64_t>(k, 40, 90) - 40;  // 50 fills of pause
        clock.push_back(tick_of(origin + (k - frozen) * block));
    }
    const std::vector<ToneEntry> tone{{t1, t1 + units(600), 440}};
    const auto heard = run_device(live, clock, {play(t1, t1, 600, 440)});
    const auto reference = offline(tone, origin - live.latency(), heard.size());
    // Until the clock is seen to stand, the stream is the reference.
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 41 * block, reference.begin()));
    // The hold: the one long run of zeros in the tone.
    std::size_t stopped = static_cast<std::size_t>(40 * block);
    while (zeros_from(heard, stopped) < static_cast<std::size_t>(block)) ++stopped;
    const std::size_t resumed = stopped + zeros_from(heard, stopped);
    EXPECT_GE(resumed - stopped, static_cast<std::size_t>(49 * block));
    EXPECT_LE(resumed - stopped, static_cast<std::size_t>(52 * block));
    // Faded to a whisper at either side of it, with no step larger than the square's own edge.
    const int peak = loudest(reference);
    EXPECT_LT(loudest(std::span(heard).subspan(stopped - 48, 48)), peak / 6);
    EXPECT_LT(loudest(std::span(heard).subspan(resumed, 48)), peak / 6);
    EXPECT_GT(loudest(std::span(heard).subspan(stopped - 480, 48)), peak * 9 / 10);
    EXPECT_GT(loudest(std::span(heard).subspan(resumed + 480, 48)), peak * 9 / 10);
    EXPECT_LE(testing::largest_step(heard), testing::largest_step(reference));
    EXPECT_EQ(live.record().holds, 1);
    // Every flip of the tone is heard once: none lost to the pause, none played twice.
    const auto flips = static_cast<double>(sign_changes(reference));
    EXPECT_GT(flips, 800);
    EXPECT_NEAR(static_cast<double>(sign_changes(heard)), flips, 2);
}

// The device's clock and the game's part, both ways: by a tenth of a percent, far more than
// a sound card's, which the rate takes up; and by 2%, like SDL's own drivers, beyond the
// rate's reach: a slow device skips (the tones here leave no silence to catch up in), a fast
// one runs out and holds. Either way no sample step is larger than the square's own edge.
TEST(LiveSpeaker, DriftOfTheDevicesClockIsTakenUpByTheRate) {
    for (const double drift : {0.001, -0.001, 0.02, -0.02}) {
        SCOPED_TRACE(drift);
        LiveSpeaker live(70, block);
        constexpr std::size_t fills = 3000;
        std::vector<Tick> clock;
        for (std::size_t k = 0; k < fills; ++k)
            clock.push_back(
                tick_of(origin + static_cast<std::int64_t>(static_cast<double>(k * block) * (1 + drift))));
        const Tick t1 = clock.front() + ticks_per_second / 10;
        std::vector<Call> calls;
        std::vector<ToneEntry> entries;
        // Back to back, so that no slip hides in a silence.
        for (Tick at = t1; at < clock.back(); at += units(250)) {
            const auto hz = static_cast<std::uint16_t>(300 + 37 * (entries.size() % 40));
            calls.push_back(play(at, at, 250, hz));
            entries.push_back({at, at + units(250), hz});
        }
        const auto heard = run_device(live, clock, calls);
        const StreamRecord& r = live.record();
        EXPECT_GE(r.lowest_rate, 0.995);
        EXPECT_LE(r.highest_rate, 1.005);
        EXPECT_LE(testing::largest_step(heard),
                  testing::largest_step(offline(entries, origin - live.latency(), heard.size())) * 101 / 100);
        if (std::abs(drift) > 0.005) {
            EXPECT_GT(drift > 0 ? r.skips : r.holds, 0);
            continue;
        }
        EXPECT_EQ(r.skips + r.silent_skips + r.holds + r.late_calls, 0);
        EXPECT_NEAR(drift > 0 ? r.highest_rate : r.lowest_rate, 1 + drift, 0.0005);
        // Every tone, in order, at its pitch moved by the rate: nothing dropped or repeated.
        const auto stretches =
            testing::find_stretches(testing::find_edges(testing::without_dc_blocker(heard), square_amplitude(70)),
                                    static_cast<double>(heard.size()));
        // (Where one tone meets the next, the analysis may see a sliver of a tone: too short to
        // count.)
        std::size_t tone = 0;
        for (const testing::Stretch& s : stretches) {
            if (!s.tone || s.end - s.start < 1000 || s.end > static_cast<double>(heard.size()) - 100) continue;
            ASSERT_LT(tone, entries.size());
            const double half = static_cast<double>(timer_divisor(entries[tone].hz)) * sample_rate / 2 / ticks_per_second;
            EXPECT_NEAR(s.half_period * (1 + drift) / half, 1, 0.001) << "tone " << tone << " at " << s.start;
            ++tone;
        }
        EXPECT_GT(tone, 50u);
    }
}

// After a stall the stream goes on at the clock's place, crossfaded from where it was: late
// sound is not played late.
TEST(LiveSpeaker, StalledDeviceCatchesUpWithTheClockThroughACrossfade) {
    LiveSpeaker live(70, block);
    std::vector<Tick> clock = steady_clock_readings(20);
    const std::int64_t resumed = origin + 60 * block;  // 40 blocks without a call
    for (std::int64_t k = 0; k < 20; ++k) clock.push_back(tick_of(resumed + k * block));
    const Tick t1 = tick_of(origin);
    const auto heard = run_device(live, clock, {play(t1, t1, 1500, 523)});
    const std::vector<ToneEntry> tune{{t1, t1 + units(1500), 523}};
    EXPECT_EQ(live.record().skips, 1);
    const auto before = offline(tune, origin - live.latency(), 20 * block);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), heard.begin()));
    // Past the crossfade, the square underneath is the clock's.
    const auto square = testing::without_dc_blocker(heard);
    const std::size_t from = static_cast<std::size_t>(20 * block + fade_samples);
    const auto after = offline(tune, resumed - live.latency() + fade_samples, square.size() - from, true);
    for (std::size_t n = 0; n < after.size(); ++n) ASSERT_LE(std::abs(square[from + n] - after[n]), 2) << n;
    EXPECT_LE(testing::largest_step(heard), testing::largest_step(before));
}

// A call that comes after the stream has passed its tick (a game thread held up) starts at
// the first tick still ahead, with a whole edge: never in the middle of one.
TEST(LiveSpeaker, LateCallStartsCleanlyAtTheFirstTickStillAhead) {
    LiveSpeaker live(70, block);
    const Tick t1 = tick_of(origin) + ticks_per_second / 10;
    const auto heard = run_device(live, steady_clock_readings(60),
                                  {play(t1 + ticks_per_second / 25, t1, 500, 440)});  // 40 ms late
    EXPECT_EQ(live.record().late_calls, 1);
    const auto reference = offline({{t1, t1 + units(500), 440}}, origin - live.latency(), heard.size());
    EXPECT_LE(testing::largest_step(heard), testing::largest_step(reference));
    EXPECT_GT(testing::largest_step(heard), 0);
}

}  // namespace
}  // namespace zumi

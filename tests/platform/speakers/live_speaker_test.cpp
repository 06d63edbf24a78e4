#include "platform/live/live_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/game/sound/square_signal.h"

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
    std::function<void(Speaker&)> make;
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

std::vector<std::int16_t> offline(const std::vector<ToneEntry>& entries, std::int64_t first, std::size_t n) {
    ToneTrack track(64, ToneTrack::Room::grows);
    for (const ToneEntry& e : entries) track.play(e.start, e.end, e.hz);
    std::vector<std::int16_t> out(n);
    track.render(first, out, square_amplitude(70));
    return out;
}

Call play(Tick when, Tick start, std::uint16_t u, std::uint16_t hz) {
    return {when, [=](Speaker& s) { s.play(start, u, hz); }};
}

const std::int64_t origin = sample_rate;  // the device starts a second into the game

std::vector<Tick> steady_clock_readings(std::size_t fills) {
    std::vector<Tick> clock;
    for (std::size_t k = 0; k < fills; ++k)
        clock.push_back(tick_of(origin + static_cast<std::int64_t>(k) * block));
    return clock;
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
                                  {cut, [=](Speaker& s) { s.stop(cut); }}};
    const auto clock = steady_clock_readings(100);
    const auto heard = run_device(live, clock, calls);
    const std::vector<ToneEntry> entries{{t1, t1 + units(6), 3800},
                                         {t1 + units(6), t1 + units(9), 150},
                                         {t1 + units(109), t1 + units(159), 440},
                                         {t2, t2 + units(3), 150},
                                         {t2 + units(3), cut, 7902}};
    EXPECT_EQ(heard, offline(entries, origin - live.latency(), heard.size()));
    EXPECT_LE(live.latency(), sample_rate * 25 / 1000);
    EXPECT_TRUE(live.drained());

    LiveSpeaker waiting(70, block);
    run_device(waiting, steady_clock_readings(30), {play(0, tick_of(origin + 30 * block), 10, 440)});
    EXPECT_FALSE(waiting.drained());
}

TEST(LiveSpeaker, PausedClockHoldsTheStreamAndItGoesOnWhereItStopped) {
    LiveSpeaker live(70, block);
    const Tick t1 = tick_of(origin) + ticks_per_second / 10;
    std::vector<Tick> clock;
    for (std::int64_t k = 0; k < 150; ++k) {
        const std::int64_t frozen = std::clamp<std::int64_t>(k, 40, 90) - 40;  // 50 fills of pause
        clock.push_back(tick_of(origin + (k - frozen) * block));
    }
    const auto heard = run_device(live, clock, {play(t1, t1, 2000, 440)});
    std::vector<std::int16_t> sounding;
    std::size_t held = 0;
    for (std::size_t b = 0; b < heard.size(); b += block) {
        const auto from = heard.begin() + static_cast<std::ptrdiff_t>(b);
        if (std::all_of(from, from + block, [](std::int16_t s) { return s == 0; }) && b > 40 * block) {
            ++held;
        } else {
            sounding.insert(sounding.end(), from, from + block);
        }
    }
    EXPECT_GE(held, 49u);  // at most one block goes while the clock stands
    // What went ahead during the pause is taken up again one sample a block.
    const auto a = testing::align(
        sounding, offline({{t1, t1 + units(2000), 440}}, origin - live.latency(), sounding.size()), 0);
    EXPECT_EQ(a.mismatched, 0u);
    EXPECT_LE(a.slips, static_cast<std::size_t>(2 * block));
}

// The device's clock and the game's part, both ways: by a tenth of a percent, far more than
// a sound card's, and by 2%, like SDL's file driver. The stream never breaks off.
TEST(LiveSpeaker, DriftOfTheDevicesClockIsTakenUpAFewSamplesAtATime) {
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
            const auto hz = static_cast<std::uint16_t>(300 + (at / 1000) % 1500);
            calls.push_back(play(at, at, 250, hz));
            entries.push_back({at, at + units(250), hz});
        }
        const auto heard = run_device(live, clock, calls);
        const auto reference = offline(entries, origin - live.latency(), heard.size() * 11 / 10);
        const auto a = testing::align(heard, reference, 0);
        EXPECT_EQ(a.mismatched, 0u);
        EXPECT_GE(a.matched, heard.size() - 2 * block - a.slips);
        const double taken_up = std::abs(drift) * fills * block;
        EXPECT_GE(static_cast<double>(a.slips), taken_up - 2 * block);
        EXPECT_LE(static_cast<double>(a.slips), taken_up + 1);
    }
}

// After a stall the stream goes on at the clock's place: late sound is not played late.
TEST(LiveSpeaker, StalledDeviceCatchesUpWithTheClock) {
    LiveSpeaker live(70, block);
    std::vector<Tick> clock = steady_clock_readings(20);
    const std::int64_t resumed = origin + 60 * block;  // 40 blocks without a call
    for (std::int64_t k = 0; k < 20; ++k) clock.push_back(tick_of(resumed + k * block));
    const Tick t1 = tick_of(origin);
    const auto heard = run_device(live, clock, {play(t1, t1, 1500, 523)});
    const std::vector<ToneEntry> tune{{t1, t1 + units(1500), 523}};
    const std::vector<std::int16_t> after(heard.begin() + 20 * block, heard.end());
    EXPECT_EQ(after, offline(tune, resumed - live.latency(), after.size()));
}

}  // namespace
}  // namespace zumi

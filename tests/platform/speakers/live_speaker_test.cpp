// SPDX-License-Identifier: MIT
#include "platform/sound/live_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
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

// A device that slept through a pause opens again when the clock goes on: in the middle of a
// tone it fades in where the clock stands; before a tone it plays the tone whole, from its
// first edge.
TEST(LiveSpeaker, ReopenedDeviceFadesInInTheMiddleOfATone) {
    const Tick t1 = tick_of(origin), second = ticks_per_second;
    for (const Tick woken : {t1 + second / 2, t1 - second / 10}) {
        SCOPED_TRACE(woken > t1 ? "in the middle of the tone" : "before the tone");
        LiveSpeaker live(70, block);
        live.play(t1, 600, 440);
        live.idle(woken);
        live.reopen(woken, woken);
        std::vector<std::int16_t> heard;
        for (std::int64_t k = 0; k < 40; ++k) {
            std::vector<std::int16_t> out(block);
            live.fill(out, woken + tick_of(k * block));
            heard.insert(heard.end(), out.begin(), out.end());
        }
        const int peak = static_cast<int>(square_amplitude(70));
        const auto first_loud = static_cast<std::size_t>(
            std::find_if(heard.begin(), heard.end(), [&](std::int16_t s) { return std::abs(int{s}) > peak / 2; }) -
            heard.begin());
        ASSERT_LT(first_loud + 48, heard.size());
        EXPECT_LT(loudest(std::span(heard).first(8)), peak / 40);
        if (woken > t1) {
            EXPECT_GT(first_loud, static_cast<std::size_t>(fade_samples / 2));
        } else {
            // Silence, then the tone's first edge at its full level.
            EXPECT_EQ(loudest(std::span(heard).first(first_loud - edge_reach)), 0);
            EXPECT_GT(loudest(std::span(heard).subspan(first_loud, 48)), peak * 9 / 10);
        }
    }
}

// The device's clock and the game's part, both ways: by 0.02%, more than a sound card's,
// which the rate takes up (it moves the pitch by half a cent at most); and by 2%, like SDL's own
// drivers, beyond the rate's reach: a slow device skips (the tones here leave no silence to
// catch up in), a fast one runs out and holds. Either way no sample step is larger than the
// square's own edge.
TEST(LiveSpeaker, DriftOfTheDevicesClockIsTakenUpByTheRate) {
    for (const double drift : {0.0002, -0.0002, 0.02, -0.02}) {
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
        EXPECT_GE(r.lowest_rate, 0.9997);
        EXPECT_LE(r.highest_rate, 1.0003);
        // A stream read off the timeline's rate meets the edges at other fractions of a sample,
        // where their steps differ a little: the bound is the largest over such fractions.
        int bound = 0;
        for (Tick shift = 0; shift < ticks_per_second / sample_rate; shift += 5) {
            std::vector<ToneEntry> shifted = entries;
            for (ToneEntry& e : shifted) e = {e.start + shift, e.end + shift, e.hz};
            bound = std::max(bound, testing::largest_step(offline(shifted, origin - live.latency(), heard.size())));
        }
        EXPECT_LE(testing::largest_step(heard), bound * 101 / 100);
        if (std::abs(drift) > 0.005) {
            EXPECT_GT(drift > 0 ? r.skips : r.holds, 0);
            continue;
        }
        EXPECT_EQ(r.skips + r.silent_skips + r.holds + r.late_calls, 0);
        EXPECT_NEAR(drift > 0 ? r.highest_rate : r.lowest_rate, 1 + drift, 0.0001);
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

// The game's clock at each fill, the device asking every block on the wall clock: it moves
// at `rate` from fill `at` on, after jumping to `jump` there when one is given.
struct ClockChange {
    std::size_t at;
    double rate;
    std::optional<Tick> jump = std::nullopt;
};
std::vector<Tick> changing_clock(std::size_t fills, const std::vector<ClockChange>& changes) {
    std::vector<Tick> clock;
    long double game = tick_of(origin), rate = 1;
    const long double per_block = static_cast<long double>(block) * ticks_per_second / sample_rate;
    std::size_t next = 0;
    for (std::size_t k = 0; k < fills; ++k) {
        for (; next < changes.size() && changes[next].at == k; ++next) {
            rate = changes[next].rate;
            if (changes[next].jump) game = static_cast<long double>(*changes[next].jump);
        }
        clock.push_back(static_cast<Tick>(game));
        game += per_block * rate;
    }
    return clock;
}

// A device 5% slow, as SDL's own drivers are, and a tune whose rests are shorter than a
// block: each rest takes up the drift gathered over the note before it, so every note after
// a rest leaves for the device where its tick falls, a latency behind the clock, within a
// millisecond; no note is cut or crossfaded.
TEST(LiveSpeaker, ShortRestsTakeUpTheDriftOfASlowDevice) {
    LiveSpeaker live(70, block);
    const auto clock = changing_clock(400, {{0, 1.05}});
    std::vector<Call> calls;
    std::vector<Tick> notes;
    for (Tick at = clock.front() + ticks_per_second / 10; notes.size() < 40; at += units(35 + 5)) {
        calls.push_back(play(at - ticks_per_second / 20, at, 35, notes.size() % 2 ? 440 : 523));
        notes.push_back(at);
    }
    const auto heard = run_device(live, clock, calls);
    const auto sounds = testing::sounds_of(heard, square_amplitude(70));
    ASSERT_EQ(sounds.size(), notes.size());
    EXPECT_EQ(live.record().skips, 0);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto first = static_cast<std::size_t>(sounds[i].start);
        // A sample leaves with its block: at the clock's reading for it, and its place in it.
        const std::int64_t left = samples_before(clock[first / block]) + static_cast<std::int64_t>(first % block);
        EXPECT_NEAR(static_cast<double>(left - samples_before(notes[i])), static_cast<double>(live.latency()), 48)
            << "note " << i;
    }
}

// At half speed the clock's ticks come half as fast: each tone lasts twice as long, at its
// own pitch, and starts where its tick falls on the wall clock (give or take a sample of the
// clock's reading).
TEST(LiveSpeaker, HalfSpeedDoublesEveryToneAndKeepsItsPitch) {
    LiveSpeaker live(70, block);
    const auto clock = changing_clock(400, {{0, 0.5}});
    const Tick t0 = clock.front(), t1 = t0 + ticks_per_second / 20;
    std::vector<Call> calls{{t0, [=](LiveSpeaker& s) { s.set_speed(t0, 0.5); }}};
    std::vector<ToneEntry> slow;  // the tones as they should sound, on the wall's ticks
    Tick at = t1;
    for (const auto& [u, hz] : std::vector<std::pair<Tick, std::uint16_t>>{
             {106, 659}, {15, 0}, {106, 784}, {6, 3800}, {15, 0}, {300, 523}, {40, 0}, {50, 2637}}) {
        calls.push_back(play(t1, at, static_cast<std::uint16_t>(u), hz));
        if (hz != 0) slow.push_back({t0 + (at - t0) * 2, t0 + (at + units(u) - t0) * 2, hz});
        at += units(u);
    }
    const auto heard = run_device(live, clock, calls);
    const auto expected = offline(slow, origin - live.latency(), heard.size());
    const auto edges = [](const std::vector<std::int16_t>& s) {
        return testing::find_stretches(testing::find_edges(testing::without_dc_blocker(s), square_amplitude(70)),
                                       static_cast<double>(s.size()));
    };
    std::vector<testing::Stretch> want, got;
    for (const auto& t : edges(expected)) if (t.tone) want.push_back(t);
    for (const auto& t : edges(heard)) if (t.tone) got.push_back(t);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(want.size(), slow.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "tone " << i);
        EXPECT_NEAR(got[i].start, want[i].start, sample_rate * 2 / 1000);
        EXPECT_NEAR(got[i].end - got[i].start, want[i].end - want[i].start, 2);
        if (want[i].half_period > 0) {
            EXPECT_NEAR(1200 * std::log2(got[i].half_period / want[i].half_period), 0, 1);  // cents
        }
    }
    EXPECT_LE(testing::largest_step(heard), testing::largest_step(expected));
}

// Each event of a replay in the middle of a long tone: the stream neither stops nor starts
// with a cut (its sound fades to a whisper at every silence, as a tone of the timeline's own
// does), no step is larger than the square's own edges, and it sounds again within 50 ms.
TEST(LiveSpeaker, ReplayEventsFadeAndSoundAgainAtOnce) {
    const std::size_t event = 40, fills = 120;
    const Tick second = ticks_per_second, start = tick_of(origin) + second / 20;
    using Calls = std::vector<std::function<void(LiveSpeaker&)>>;
    struct Case {
        const char* what;
        std::vector<ClockChange> clock;
        // The calls made before the event's fill, once the clock shows `at`.
        std::function<Calls(Tick at)> calls;
    };
    const auto speed = [](double rate) {
        return [=](Tick at) { return Calls{[=](LiveSpeaker& s) { s.set_speed(at, rate); }}; };
    };
    // A jump: the sound leaves, the replay catches up (the tone queued anew when it plays its
    // record again from the start), and lands.
    const auto jump = [=](bool back) {
        return [=](Tick at) {
            Calls calls{[](LiveSpeaker& s) { s.leave(); }};
            if (back) {
                calls.push_back([](LiveSpeaker& s) { s.stop(0); });
                calls.push_back([=](LiveSpeaker& s) { s.play(start, 3000, 440); });
            }
            calls.push_back([=](LiveSpeaker& s) { s.land(at); });
            return calls;
        };
    };
    // A tune queued whole, seconds ahead of the clock, as the title's are: the jump back lands
    // in its middle.
    const auto jump_into_tune = [=](Tick at) {
        Calls calls{[](LiveSpeaker& s) { s.leave(); }, [](LiveSpeaker& s) { s.stop(0); }};
        for (Tick note = 0; note < 200; ++note)
            calls.push_back([=](LiveSpeaker& s) { s.play(start + units(30 * note), 30, 440); });
        calls.push_back([=](LiveSpeaker& s) { s.land(at); });
        return calls;
    };
    const std::vector<Case> cases{
        {"half speed", {{event, 0.5}}, speed(0.5)},
        {"back to its own speed", {{event / 2, 0.5}, {event, 1}}, speed(1)},
        {"a jump on", {{event, 1, tick_of(origin) + second * 3 / 2}}, jump(false)},
        {"a jump back", {{event, 1, tick_of(origin) + second / 5}}, jump(true)},
        {"a jump back into a tune", {{event, 1, tick_of(origin) + second / 5}}, jump_into_tune},
    };
    const std::vector<ToneEntry> alone{{start, start + units(3000), 440}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveSpeaker live(70, block);
        const auto clock = changing_clock(fills, c.clock);
        std::vector<std::int16_t> heard;
        for (std::size_t k = 0; k < fills; ++k) {
            if (k == 0) live.play(start, 3000, 440);
            for (const ClockChange& change : c.clock)
                if (change.at == k && k != event) live.set_speed(clock[k], change.rate);
            if (k == event)
                for (const auto& call : c.calls(clock[k])) call(live);
            std::vector<std::int16_t> out(block);
            live.fill(out, clock[k]);
            heard.insert(heard.end(), out.begin(), out.end());
        }
        const auto reference = offline(alone, origin - live.latency(), heard.size());
        EXPECT_LE(testing::largest_step(heard), testing::largest_step(reference) * 101 / 100);
        EXPECT_LE(testing::loudest_at_silence(heard),
                  std::max(2 * testing::loudest_at_silence(reference), static_cast<int>(square_amplitude(70) / 40)));
        const auto after = static_cast<std::size_t>(event * block + live.latency() + sample_rate / 20);
        EXPECT_GT(loudest(std::span(heard).subspan(after, block)), static_cast<int>(square_amplitude(70) / 2));
    }
}

}  // namespace
}  // namespace zumi

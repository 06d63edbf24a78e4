// SPDX-License-Identifier: MIT
#include "game/sound/tones.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "ground/program_end.h"
#include "game/input/keys.h"
#include "tests/game/sound/queue_rig.h"

namespace zumi {
namespace {

using testing::Played;
using testing::Queued;
using testing::QueueRig;

// Checks how sound_tone turns a frequency and a duration in ticks into one queue entry, and which
// fixed entry beep queues. The duration is multiplied by 32 and rounded to whole units. A result
// of zero stops all sound instead of queueing, while arguments out of range end the program with
// illegal_function_call and leave the queue as it was. The rig's log shows which of these paths a
// call took.
struct ToneCase {
    int hz;
    float duration;
    std::uint16_t units;
};

TEST(SoundTone, DurationInThirtySecondsOfATickRoundedHalfUp) {
    // 0.2 ticks are 6.4 units, so 6; 1.49 ticks are 47.68, so 48. The case of 0.5 units tells half
    // up from half to even, which would give 0. Long durations are capped at 65535, the most the
    // 16-bit count holds: 2047.99 ticks would otherwise round to 65536.
    const ToneCase cases[] = {
        {3800, 0.2f, 6},          {150, 0.1f, 3},       {37, 1.0f, 32},
        {65535, 1.0f, 32},        {1000, 0.015625f, 1}, {1000, 0.046875f, 2},  // 0.5, 1.5
        {1000, 1.49f, 48},        {1000, 2047.0f, 65504},
        {1000, 2047.99f, 65535},  {1000, 2048.0f, 65535}, {1000, 5000.0f, 65535},
        {1000, 65535.99f, 65535},
    };
    for (const ToneCase& c : cases) {
        QueueRig rig;
        sound_tone(rig.queue, c.hz, c.duration);
        EXPECT_EQ(rig.log.queued,
                  (std::vector<Queued>{{0, c.units, static_cast<std::uint16_t>(c.hz)}}))
            << c.hz << " Hz for " << c.duration;
        EXPECT_TRUE(rig.log.stopped.empty());
    }
}

TEST(SoundTone, ZeroUnitsSilenceEverythingInsteadOfQueueing) {
    // 0.0156 ticks are 0.4992 units, just short of rounding up to 1. Negative durations, even
    // minus infinity, count as zero units and are not errors.
    for (const float duration : {0.01f, 0.0f, 0.0156f, -0.0f, -5.0f,
                                 -std::numeric_limits<float>::infinity()}) {
        QueueRig rig;
        rig.queue.queue_sound(100, 440);
        rig.queue.queue_sound(100, 880);
        sound_tone(rig.queue, 1000, duration);
        EXPECT_FALSE(rig.queue.sounding()) << duration;
        EXPECT_EQ(rig.log.queued.size(), 2u) << duration;
        EXPECT_EQ(rig.log.stopped, (std::vector<Tick>{0})) << duration;
    }
}

TEST(SoundTone, ZeroUnitsDoNotLookAtTheBreakKey) {
    QueueRig rig;
    rig.keyboard.press(keys::brk);
    // This call returns normally with the press pending; the next one, which does queue, has to
    // find it.
    sound_tone(rig.queue, 1000, 0.01f);
    try {
        sound_tone(rig.queue, 1000, 1.0f);
        FAIL() << "the break press was lost";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.why, EndReason::brk);
    }
}

TEST(SoundTone, OutOfRangeArgumentsFailBeforeTouchingTheQueue) {
    // Valid frequencies run from 37 to 65535, and durations must stay below 65536. The pair 36 and
    // 0.0 shows that the frequency is checked even when the duration would only stop the sound.
    // NaN fails every ordered comparison, so a plain "too large" test would let it through.
    const struct {
        int hz;
        float duration;
    } cases[] = {
        {36, 1.0f},    {0, 1.0f},        {-440, 1.0f},    {65536, 1.0f},
        {36, 0.0f},    {1000, 65536.0f}, {1000, 1e9f},
        {1000, std::numeric_limits<float>::infinity()},
        {1000, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        QueueRig rig;
        // With a sound already playing, a wrongly made stop would show as well as a wrongly added
        // entry.
        rig.queue.queue_sound(100, 440);
        try {
            sound_tone(rig.queue, c.hz, c.duration);
            ADD_FAILURE() << c.hz << " Hz for " << c.duration << " was accepted";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.why, EndReason::illegal_function_call);
        }
        EXPECT_TRUE(rig.queue.sounding()) << c.hz << " Hz for " << c.duration;
        EXPECT_EQ(rig.log.queued.size(), 1u);
        EXPECT_TRUE(rig.log.stopped.empty());
    }
}

TEST(Beep, EightHundredHertzFor128Units) {
    QueueRig rig;
    beep(rig.queue);
    EXPECT_EQ(rig.log.queued, (std::vector<Queued>{{0, 128, 800}}));
}

TEST(Beep, SoundsAfterEveryWaitingEntry) {
    QueueRig rig;
    for (int i = 0; i < 41; ++i) rig.queue.queue_sound(10, 440);  // one sounding, 40 waiting
    beep(rig.queue);
    EXPECT_EQ(rig.timeline.now(), 0u);
    // 41 entries of 10 units end at 410, and the beep starts there without holding its caller.
    EXPECT_EQ(rig.speaker.played.back(), (Played{41 * 10 * ticks_per_unit, 128, 800}));
}

TEST(SoundTone, ForegroundToneWaitsForWhatIsQueued) {
    QueueRig rig;
    rig.queue.queue_sound(64, 440);
    rig.music.background = false;
    sound_tone(rig.queue, 150, 0.1f);
    // The mode at the time of the call decides, although the entry ahead was queued in the
    // background.
    EXPECT_EQ(rig.timeline.now(), 64 * ticks_per_unit);
    EXPECT_EQ(rig.speaker.played.back(), (Played{64 * ticks_per_unit, 3, 150}));
}

}  // namespace
}  // namespace zumi

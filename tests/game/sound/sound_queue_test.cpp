// SPDX-License-Identifier: MIT
#include "game/sound/sound_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ground/program_end.h"
#include "game/input/keys.h"
#include "tests/game/sound/queue_rig.h"
#include "game/sound/music.h"
#include "game/sound/tunes.h"

namespace zumi {
namespace {

using testing::Played;
using testing::Queued;
using testing::QueueRig;

// Checks when queued sounds start and how long the caller is held, in background and in foreground
// mode. Tests queue entries through a QueueRig, then compare the timeline's clock, which shows
// when the caller got back, with the start times given to the speaker and the moments in the log.
// In the background a call returns at once while there is room for the entry; in the foreground it
// first waits until everything before it has finished. Times are written in sound units and turned
// into ticks by this helper.
constexpr Tick units(Tick n) { return n * ticks_per_unit; }

TEST(SoundQueue, EntryFindingNothingSoundingStartsAtOnce) {
    for (const bool background : {false, true}) {
        QueueRig rig(background);
        // Starting away from 0 tells a start at the current time apart from a start at time zero.
        rig.timeline.wait_until(units(1000));
        rig.queue.queue_sound(30, 440);
        EXPECT_EQ(rig.timeline.now(), units(1000));
        EXPECT_EQ(rig.speaker.played, (std::vector<Played>{{units(1000), 30, 440}}));
        EXPECT_TRUE(rig.queue.sounding());
        // The sounding entry is not counted as waiting.
        EXPECT_EQ(rig.queue.waiting(), 0u);
    }
}

TEST(SoundQueue, BackgroundEntriesPlayBackToBackWithoutWaiting) {
    QueueRig rig;
    rig.queue.queue_sound(10, 440);
    rig.queue.queue_sound(5, 0);
    rig.queue.queue_sound(7, 880);
    EXPECT_EQ(rig.timeline.now(), 0u);
    // An entry of 0 Hz takes up its time like a tone: 10 units, then 5 more, so the third starts
    // at 15.
    EXPECT_EQ(rig.speaker.played, (std::vector<Played>{{0, 10, 440},
                                                        {units(10), 5, 0},
                                                        {units(15), 7, 880}}));
    EXPECT_EQ(rig.queue.waiting(), 2u);

    // The first entry is over the moment its last unit is.
    rig.timeline.wait_until(units(10));
    EXPECT_EQ(rig.queue.waiting(), 1u);
    // 10 + 5 + 7 = 22, and the queue is already quiet at that very moment.
    rig.timeline.wait_until(units(22));
    EXPECT_FALSE(rig.queue.sounding());
}

TEST(SoundQueue, FullBackgroundQueueMakesTheCallerWaitForTheSoundingEntry) {
    QueueRig rig;
    rig.queue.queue_sound(10, 440);  // sounding
    // Room counts waiting entries only, so one sounding and 256 waiting fit before a caller is
    // held.
    for (std::size_t i = 0; i < SoundQueue::background_room; ++i) rig.queue.queue_sound(3, 880);
    ASSERT_EQ(rig.queue.waiting(), 256u);
    EXPECT_EQ(rig.timeline.now(), 0u);

    rig.queue.queue_sound(4, 100);
    EXPECT_EQ(rig.timeline.now(), units(10));
    EXPECT_EQ(rig.log.queued.back(), (Queued{units(10), 4, 100}));
    // The caller is released at 10, but its entry still stands behind 256 entries of 3 units: 10 +
    // 768 = 778.
    EXPECT_EQ(rig.speaker.played.back(), (Played{units(10 + 256 * 3), 4, 100}));
    // The first waiting entry became the sounding one, which left 255, and the new entry fills the
    // place.
    EXPECT_EQ(rig.queue.waiting(), 256u);

    // From here on every entry waits for exactly one to finish.
    rig.queue.queue_sound(4, 100);
    EXPECT_EQ(rig.timeline.now(), units(13));
}

TEST(SoundQueue, ForegroundWaitsForEverythingBefore) {
    QueueRig rig;
    rig.queue.queue_sound(10, 440);
    rig.queue.queue_sound(20, 0);
    rig.queue.queue_sound(30, 880);
    rig.music.background = false;

    rig.queue.queue_sound(5, 100);
    // 10 + 20 + 30 = 60. The call returns when its own entry starts, not when it ends, or the
    // clock would read 65.
    EXPECT_EQ(rig.timeline.now(), units(60));
    EXPECT_EQ(rig.speaker.played.back(), (Played{units(60), 5, 100}));
    EXPECT_EQ(rig.queue.waiting(), 0u);

    rig.queue.queue_sound(7, 200);
    EXPECT_EQ(rig.timeline.now(), units(65));
}

TEST(SoundQueue, StopDropsTheSoundingAndEveryWaitingEntry) {
    QueueRig rig;
    for (int i = 0; i < 5; ++i) rig.queue.queue_sound(100, 440);
    // At 150 the second entry is halfway through and three more wait, so the stop has both kinds
    // to drop.
    rig.timeline.wait_until(units(150));
    rig.queue.stop_sound();

    EXPECT_FALSE(rig.queue.sounding());
    EXPECT_EQ(rig.queue.waiting(), 0u);
    EXPECT_EQ(rig.log.stopped, (std::vector<Tick>{units(150)}));
    EXPECT_EQ(rig.speaker.stops, (std::vector<Tick>{units(150)}));

    // What comes next starts at once, not after the dropped entries.
    rig.queue.queue_sound(8, 300);
    // Had the five entries kept their time, this one would start at 500.
    EXPECT_EQ(rig.speaker.played.back(), (Played{units(150), 8, 300}));
}

TEST(SoundQueue, BreakPressEndsTheProgramAtTheNextEntryInEitherMode) {
    for (const bool background : {false, true}) {
        QueueRig rig(background);
        // The handler silences the queue at the press itself; the end of the program comes only
        // with the next queue_sound call.
        rig.keyboard.on_break([&] { rig.queue.stop_sound(); });
        rig.queue.queue_sound(50, 440);
        rig.keyboard.press(keys::brk);
        EXPECT_FALSE(rig.queue.sounding());
        try {
            rig.queue.queue_sound(10, 440);
            ADD_FAILURE() << "no end, background " << background;
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.why, EndReason::brk);
        }
        // The exception comes before the second entry is logged, so only the first one counts.
        EXPECT_EQ(rig.log.queued.size(), 1u);
    }
}

TEST(SoundQueue, ModeSwitchInsideAStringActsOnTheEntriesAfterIt) {
    QueueRig rig(false);
    const QueueSound to_queue = [&](std::uint16_t u, std::uint16_t hz) {
        rig.queue.queue_sound(u, hz);
    };
    // Legato sixty-fourths at tempo 255: one 8-unit entry a note.
    play_music("ML T255 L64 C C MB C C", rig.music, to_queue);
    ASSERT_EQ(rig.log.queued.size(), 4u);
    EXPECT_EQ(rig.log.queued[0].at, 0u);
    EXPECT_EQ(rig.log.queued[1].at, units(8));   // foreground: after the first
    EXPECT_EQ(rig.log.queued[2].at, units(8));   // background: behind the second
    EXPECT_EQ(rig.log.queued[3].at, units(8));
    // The starts are 0, 8, 16 and 24. The last two are queued at 8, while the second entry sounds,
    // and line up behind it.
    EXPECT_EQ(rig.speaker.played.back().start, units(24));
}

TEST(SoundQueue, GameTunesQueueWithoutWaiting) {
    QueueRig rig(false);
    const QueueSound to_queue = [&](std::uint16_t u, std::uint16_t hz) {
        rig.queue.queue_sound(u, hz);
    };
    for (std::string_view t : {tunes::intro, tunes::death, tunes::power_pill, tunes::dot}) {
        play_music(t, rig.music, to_queue);
    }
    // The rig begins in the foreground, where a second entry would wait for the first. A clock
    // still at 0 shows that the tunes themselves switch to the background.
    EXPECT_EQ(rig.timeline.now(), 0u);
    // These 117 entries stay below the 256 that may wait, so a full queue cannot hold the caller
    // either.
    EXPECT_EQ(rig.log.queued.size(), 43u + 24u + 40u + 10u);
    const Played& last = rig.speaker.played.back();
    // The end of the last entry equals the summed lengths of the four tunes, 4383 units, so there
    // is neither gap nor overlap between them.
    EXPECT_EQ(last.start + units(last.units), units(2419 + 1764 + 160 + 40));
}

TEST(SoundQueue, EntriesTakenBackSoundAgainAndTheNextWaitsBehindThem) {
    QueueRig before;
    before.queue.queue_sound(10, 440);
    before.queue.queue_sound(5, 880);
    before.timeline.wait_until(units(12));
    const std::vector<SoundQueue::Entry> kept = before.queue.entries();
    EXPECT_EQ(kept, (std::vector<SoundQueue::Entry>{{units(10), 5, 880}}));  // the first is over

    QueueRig after(false);
    // With the clock back at 12, the kept entry, begun at 10, is already under way and has 3 units
    // left.
    after.timeline.restore(units(12));
    after.queue.restore(kept);
    // The speaker gets the original start and full length, not the remainder, so the entry still
    // ends at 15.
    EXPECT_EQ(after.speaker.played, (std::vector<Played>{{units(10), 5, 880}}));
    after.queue.queue_sound(2, 220);  // in the foreground: after the one taken back
    EXPECT_EQ(after.timeline.now(), units(15));
    EXPECT_EQ(after.speaker.played.back(), (Played{units(15), 2, 220}));
}

}  // namespace
}  // namespace zumi

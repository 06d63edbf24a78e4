// SPDX-License-Identifier: MIT
#pragma once
// The speaker of a real-time device. The game's calls go through a lock-free ring to the
// device's thread, which renders the timeline a fixed latency behind the clock. The stream
// follows the device's own clock: how far it lags the game's clock steers the rate at which
// it reads the timeline, within 0.03% (half a cent of pitch), so no
// sample is dropped or repeated. A device further off than that (SDL's own drivers keep no
// time) is caught up with, or waited for, in the silences, where nothing sounds to be
// dropped. Only a device that stalls lets the stream fall so far behind that it must skip a
// sound, and then it crossfades. It never runs ahead of the clock: when the clock stands
// still (a paused game) it fades out, and fades in where it stopped once the clock goes on.
// It goes through the same DC blocker as the WAV file.
//
// A replay watched slower or faster moves the game's ticks against the wall clock. The
// stream keeps to the wall clock: each entry's start and end are mapped onto it at the
// replay's speed, its pitch is not, so at half speed every tone lasts twice as long at the
// same pitch. A change of speed waits for the sounding tone's next whole period, so the
// square goes on unbroken.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ground/speaker.h"
#include "platform/sound/spsc_ring.h"
#include "platform/sound/square_synth.h"

namespace zumi {

// How the stream went, for a benchmark to print once the device is closed.
struct StreamRecord {
    double lowest_rate = 1, highest_rate = 1;  // timeline samples per sample sent
    int skips = 0;           // stalls caught up with by a crossfade
    int silent_skips = 0;    // lags beyond the rate's reach caught up with in a silence
    int holds = 0;           // fades out for want of timeline (a pause, a device running fast)
    int late_calls = 0;      // calls that came after their tick had been rendered
    int silent_waits = 0;    // blocks of silence held back for a device running fast
};

class LiveSpeaker final : public Speaker {
public:
    // block: the samples the device asks for at a time.
    LiveSpeaker(int volume, std::int64_t block);

    // The game's thread; never waits.
    void play(Tick start, std::uint16_t units, std::uint16_t hz) override;
    void stop(Tick at) override;
    // The program ends at `at`: the sound fades out over the moments before it.
    void end(Tick at);
    // From tick `at` on the game's ticks go `speed` times as fast as the wall clock's.
    void set_speed(Tick at, double speed);
    // A replay jumps: the sound fades out now; what is queued until it lands is kept, and
    // sounds from the tick it lands at, at once.
    void leave();
    void land(Tick at);
    // Whether the stream has gone silent for good after end().
    bool ended() const { return ended_.load(std::memory_order_acquire); }

    // Readies the renderer before the device first asks, off the game's path.
    void prepare() const { track_.prepare(); }
    // The device's thread: the next samples, for a clock that stands at `now`.
    void fill(std::span<std::int16_t> out, Tick now);

    // While no device asks (the device closed to save its wakes): the calls queued so far
    // are taken, and what the clock has passed is forgotten. The device's thread is stopped
    // meanwhile, so another thread may call these.
    void idle(Tick now);
    // The first tick from `from` on at which something is to sound, or ToneTrack::none.
    Tick next_sound(Tick from) const { return score_.next_sound(from); }
    // The device opens again at `now`: the stream starts at the clock's place, or further
    // back, as far as `earliest` (by a quarter second at most), so that a sound that began
    // meanwhile is heard whole. Returns how many samples later than its tick it starts.
    std::int64_t reopen(Tick now, Tick earliest);

    // How far behind the clock the stream runs: two blocks (the one being rendered, and one
    // for a device that asks early), room to fade out, the edges' reach, and a little for a
    // game thread that queues a moment late.
    std::int64_t latency() const { return latency_; }
    // Read once the device has stopped asking.
    const StreamRecord& record() const { return record_; }

private:
    struct Command {
        enum class Kind { play, stop, end, speed, leave, land } kind = Kind::play;
        Tick start = 0;
        Tick end = 0;
        std::uint16_t hz = 0;
        double speed = 1;
    };
    enum class State { sounding, holding, finished };

    void take_commands();
    // The stream's tick (the wall clock's, in ticks) of the game's tick g.
    Tick to_stream(Tick g) const;
    void change_speed(Tick at, double speed, Tick ahead);
    // The score mapped onto the stream again from stream tick `from` on.
    void rebuild(Tick from);
    void fill_block(std::span<std::int16_t> out, std::int64_t clock);
    // Renders out.size() samples from the stream's place on, advancing it; the gain of sample
    // k is gain(k).
    template <typename Gain>
    void render(std::span<std::int16_t> out, Gain gain);
    void advance(std::size_t samples);
    void skip_to(std::int64_t place, std::span<std::int16_t> out);

    const std::int64_t block_;
    const std::int64_t latency_;
    const float amplitude_;
    // The game holds at most 257 entries ahead, and the device drains this every block.
    SpscRing<Command, 4096> commands_;

    // The device's side.
    ToneTrack track_;  // on the stream's ticks
    ToneTrack score_;  // the same calls on the game's ticks, to be mapped again
    Tick map_game_ = 0, map_stream_ = 0;  // the game's tick map_game_ sounds at map_stream_
    double speed_ = 1;
    bool placed_ = true;    // false while a jump has not landed
    bool leaving_ = false;  // a jump began: fade out
    std::optional<Tick> landing_;  // where a jump lands, once it has faded out
    Tick last_now_ = 0;     // the clock at the last fill
    std::int64_t last_clock_ = 0;  // the clock's sample at the last block
    DcBlocker cone_;
    State state_ = State::holding;
    bool started_ = false;
    SamplePlace place_;     // the timeline place of the next sample sent
    double rate_ = 1;       // timeline samples per sample sent
    double mean_error_ = 0; // of the lag over the latency, averaged over blocks
    std::int64_t owed_ = 0; // samples the stream was let run behind at a reopen
    std::int64_t end_at_ = -1;  // the sample at which the program ends, once told
    std::vector<float> levels_, crossfade_;
    StreamRecord record_;
    std::atomic<bool> ended_{false};
};

}  // namespace zumi

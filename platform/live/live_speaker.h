#pragma once
// The speaker of a real-time device. The game's calls go through a lock-free ring to the
// device's thread, which renders the timeline a fixed latency behind the clock: where each
// sample falls follows from the ticks alone, and the device's pace only decides when samples
// leave. The device never runs ahead of the clock: while the clock stands still (a paused
// game) it is handed silence.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ground/speaker.h"
#include "platform/live/spsc_ring.h"
#include "game/sound/square_synth.h"

namespace zumi {

class LiveSpeaker final : public Speaker {
public:
    // block: the samples the device asks for at a time.
    LiveSpeaker(int volume, std::int64_t block);

    // The game's thread; never waits.
    void play(Tick start, std::uint16_t units, std::uint16_t hz) override;
    void stop(Tick at) override;
    // Whether the device has been handed everything up to the last tick played or stopped.
    bool drained() const;

    // The device's thread: the next samples, for a clock that stands at `now`.
    void fill(std::span<std::int16_t> out, Tick now);

    // How far behind the clock the stream runs, give or take the drift being pulled back:
    // two blocks (the one being rendered, and one for a device that asks early), the edges'
    // reach, and a little for a game thread that queues a moment late.
    std::int64_t latency() const { return latency_; }

private:
    struct Command {
        bool stop = false;
        Tick start = 0;
        Tick end = 0;
        std::uint16_t hz = 0;
    };
    void fill_block(std::span<std::int16_t> out, std::int64_t target);

    const std::int64_t block_;
    const std::int64_t latency_;
    const float amplitude_;
    // The game holds at most 257 entries ahead, and the device drains this every block.
    SpscRing<Command, 4096> commands_;
    Tick last_tick_ = 0;  // the game's side

    // The device's side.
    ToneTrack track_;
    bool started_ = false;
    std::int64_t next_ = 0;  // the timeline sample the next block starts with
    double mean_lead_ = 0;   // of next_ over the sample due, averaged over blocks
    std::atomic<std::int64_t> handed_{0};
};

}  // namespace zumi

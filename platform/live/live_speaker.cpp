#include "platform/live/live_speaker.h"

#include <algorithm>
#include <cstdlib>

namespace zumi {

namespace {
constexpr std::int64_t late_queue_allowance = sample_rate / 500;  // 2 ms
}

LiveSpeaker::LiveSpeaker(int volume, std::int64_t block)
    : block_(block),
      latency_(2 * block + edge_reach + late_queue_allowance),
      amplitude_(square_amplitude(volume)),
      track_(4096, ToneTrack::Room::fixed) {}

// A full ring drops the call: far beyond anything the game queues (see commands_).
void LiveSpeaker::play(Tick start, std::uint16_t units, std::uint16_t hz) {
    const Tick end = start + Tick{units} * ticks_per_unit;
    commands_.push({false, start, end, hz});
    last_tick_ = std::max(last_tick_, end);
}

void LiveSpeaker::stop(Tick at) {
    commands_.push({true, at, at, 0});
    last_tick_ = at;
}

bool LiveSpeaker::drained() const {
    return handed_.load(std::memory_order_acquire) >= samples_before(last_tick_) + edge_reach;
}

void LiveSpeaker::fill(std::span<std::int16_t> out, Tick now) {
    while (const auto c = commands_.pop()) {
        if (c->stop)
            track_.stop(c->start);
        else
            track_.play(c->start, c->end, c->hz);
    }
    const auto target = static_cast<std::int64_t>(now * sample_rate / ticks_per_second) - latency_;
    for (std::size_t done = 0; done < out.size();) {
        const std::size_t n = std::min(out.size() - done, static_cast<std::size_t>(block_));
        fill_block(out.subspan(done, n), target + static_cast<std::int64_t>(done));
        done += n;
    }
    handed_.store(next_, std::memory_order_release);
}

// target: the sample that should leave now. The blocks follow each other sample by sample;
// a drift between the device's clock and the game's is taken up a few samples at a time, and
// only a stalled device or a clock that jumped makes the stream jump to the target.
void LiveSpeaker::fill_block(std::span<std::int16_t> out, std::int64_t target) {
    std::int64_t lead = next_ - target;
    if (!started_ || lead < -2 * block_ || lead > sample_rate) {
        next_ = target;
        lead = 0;
        mean_lead_ = 0;
        started_ = true;
    } else if (lead > block_) {
        // Any further and the block would need ticks the game has not reached.
        std::fill(out.begin(), out.end(), std::int16_t{0});
        return;
    }
    // With the blocks' jitter averaged out, a stream more than a millisecond off is pulled
    // back a sample a block, more the further off it is: a sample now and then for a sound
    // card's drift, more for a device that keeps no time (SDL's file driver runs 2% slow).
    mean_lead_ += (static_cast<double>(lead) - mean_lead_) / 16;
    auto step = static_cast<std::int64_t>(out.size());
    if (const double off = std::abs(mean_lead_) - sample_rate / 1000; off > 0) {
        const std::int64_t pull = std::min(block_ / 32, 1 + static_cast<std::int64_t>(off / 16));
        step += mean_lead_ > 0 ? -pull : pull;
    }
    track_.render(next_, out, amplitude_);
    next_ += step;
    track_.forget_before(next_);
}

}  // namespace zumi

#pragma once
// The tone generator's square wave, rendered as 48 kHz samples straight from the entries'
// ticks. Sample n sounds at n / 48000 s of the timeline, and every edge of the square falls at
// its exact tick between samples: each is drawn as a band-limited step, so no harmonic above
// the Nyquist frequency folds back into the audible band, whatever the pitch.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ground/timeline.h"

namespace zumi {

inline constexpr std::int64_t sample_rate = 48000;
// How far an edge reaches into the samples on either side of it.
inline constexpr std::int64_t edge_reach = 24;

// The samples that sound before tick t.
constexpr std::int64_t samples_before(Tick t) {
    return static_cast<std::int64_t>((t * sample_rate + ticks_per_second - 1) / ticks_per_second);
}

// The timer divisor that sounds hz, and the pitch it gives: the PC's own, not the asked one.
constexpr Tick timer_divisor(std::uint16_t hz) { return ticks_per_second / hz; }

// The peak of the square at a volume of 0..100, in 16-bit sample units.
float square_amplitude(int volume);

struct ToneEntry {
    Tick start;
    Tick end;
    std::uint16_t hz;  // 0: silence
};

// The entries of a speaker in timeline order, and the samples they make. An entry cuts off
// whatever was planned from its start on, as a stop does.
class ToneTrack {
public:
    enum class Room { fixed, grows };
    // A fixed track never allocates after construction, so a real-time thread may use it.
    ToneTrack(std::size_t capacity, Room room);

    // False when a fixed track is full.
    bool play(Tick start, Tick end, std::uint16_t hz);
    void stop(Tick at);
    bool empty() const { return head_ == entries_.size(); }
    // The end of the last entry (0 when there is none).
    Tick last_end() const { return empty() ? 0 : entries_.back().end; }

    // Samples first, first + 1, ... into out, at `amplitude` (see square_amplitude).
    void render(std::int64_t first, std::span<std::int16_t> out, float amplitude);
    // Drops the entries that no sample from `first` on can hear any more.
    void forget_before(std::int64_t first);

private:
    static constexpr std::size_t block = 1024;
    void render_block(std::int64_t first, std::size_t n);
    void add_entry(const ToneEntry& entry, std::int64_t first, std::size_t n);

    std::vector<ToneEntry> entries_;  // live from head_ on
    std::size_t head_ = 0;
    Room room_;
    std::vector<float> mix_;    // block + 1: the edges' transitions
    std::vector<float> steps_;  // block + 1: the settled steps, summed into levels
};

}  // namespace zumi

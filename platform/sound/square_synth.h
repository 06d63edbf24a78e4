// SPDX-License-Identifier: MIT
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

// The peak of the square at a volume of 0..100, in 16-bit sample units. The scale is the
// ear's: 100 is the loudest, every 99/40 steps down are a decibel less, so 50 is about 20 dB
// and 1 is 40 dB below it; 0 is silence.
float square_amplitude(int volume);

// A first-order high-pass with its corner at a few hertz, as a speaker's cone has: no
// steady offset is held, so a short tone that starts at +1 leaves no DC behind.
class DcBlocker {
public:
    static constexpr double corner_hz = 5;
    static const double pole;  // of y[n] = x[n] - x[n-1] + pole * y[n-1]

    float pass(float x) {
        last_out_ = x - last_in_ + pole * last_out_;
        last_in_ = x;
        return static_cast<float>(last_out_);
    }

private:
    double last_in_ = 0;
    double last_out_ = 0;
};

// Sound that starts or stops other than by the square's own edges (a pause, a resume, the
// end of the program) fades in or out over this many samples: 5 ms.
inline constexpr std::int64_t fade_samples = sample_rate / 200;
// The gain `done` of the way (0 to 1) into a fade in: an S-curve, 0 to 1, flat at both ends.
float fade_in_gain(double done);

// A level in 16-bit sample units as a sample: rounded, and clipped at the format's ends.
std::int16_t pcm_sample(float level);

// A place on the timeline between samples: sample `whole`, plus `frac` (0 <= frac < 1).
struct SamplePlace {
    std::int64_t whole = 0;
    double frac = 0;
};

struct ToneEntry {
    Tick start;
    Tick end;
    std::uint16_t hz;  // 0: silence
};

class StepTable;
// Where the edges' band ends: for a file, or for a device stream that may be read a little
// faster than the timeline.
enum class Band { file, device };

// The entries of a speaker in timeline order, and the samples they make. An entry cuts off
// whatever was planned from its start on, as a stop does.
class ToneTrack {
public:
    enum class Room { fixed, grows };
    // A fixed track never allocates after construction, so a real-time thread may use it.
    ToneTrack(std::size_t capacity, Room room, Band band = Band::file);

    // False when a fixed track is full.
    bool play(Tick start, Tick end, std::uint16_t hz);
    void stop(Tick at);
    bool empty() const { return head_ == entries_.size(); }
    // The end of the last entry (0 when there is none).
    Tick last_end() const { return empty() ? 0 : entries_.back().end; }

    // The square at timeline places from, from + rate, from + 2 * rate, ... into out, in units
    // of its level. The edges are band-limited for out's own rate, so a stream played a
    // little faster or slower than the timeline (rate near 1) is as clean as one that is not.
    void render(SamplePlace from, double rate, std::span<float> out);
    // Samples first, first + 1, ...
    void render(std::int64_t first, std::span<float> out) { render({first, 0}, 1, out); }
    // Makes the edges' table now rather than at the first render (some milliseconds).
    void prepare() const;
    // Whether nothing sounds in samples first..last, edges' reach included.
    bool silent(std::int64_t first, std::int64_t last) const;
    // The entry that sounds at tick t, if any.
    const ToneEntry* sounding_at(Tick t) const;
    // The live entries, in order.
    std::span<const ToneEntry> entries() const { return std::span(entries_).subspan(head_); }
    // The first tick from `from` on at which something sounds; `none` when nothing does.
    static constexpr Tick none = ~Tick{0};
    Tick next_sound(Tick from) const;
    // Drops the entries that no sample from `first` on can hear any more.
    void forget_before(std::int64_t first);

private:
    static constexpr std::size_t block = 1024;
    // The window of one block: out's samples 0..n-1 at timeline places from + k * rate.
    struct Window {
        SamplePlace from;
        double rate;
        std::size_t n;
        std::int64_t lo, hi;  // timeline samples beyond which no edge reaches into the window
    };
    void render_block(const Window& w);
    void add_entry(const ToneEntry& entry, const Window& w);

    std::vector<ToneEntry> entries_;  // live from head_ on
    std::size_t head_ = 0;
    Room room_;
    Band band_;
    std::vector<float> mix_;    // block + 1: the edges' transitions
    std::vector<float> steps_;  // block + 1: the settled steps, summed into levels
};

}  // namespace zumi

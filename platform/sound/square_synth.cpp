// SPDX-License-Identifier: MIT
#include "platform/sound/square_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zumi {

namespace {

constexpr std::size_t taps = 2 * edge_reach;
constexpr std::size_t phases = 512;  // table rows per sample of edge position

}  // namespace

// A band-limited unit step: the running integral of a Kaiser-windowed sinc low-pass, whose
// stop band starts at the Nyquist frequency. Row j, column c holds the step at
// -edge_reach + c + j / phases samples from the edge; row `phases` closes the last interval.
class StepTable {
public:
    // cutoff: in cycles a sample, where the low-pass is 6 dB down.
    explicit StepTable(double cutoff) {
        constexpr double beta = 8.0;  // about 80 dB down in the stop band
        constexpr int fine = 4;          // integration steps per table step
        const double reach = static_cast<double>(edge_reach);
        const auto kernel = [&](double t) {
            const double x = 2 * cutoff * t;
            const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double r = t / reach;
            return 2 * cutoff * sinc * bessel_i0(beta * std::sqrt(std::max(0.0, 1 - r * r))) /
                   bessel_i0(beta);
        };
        constexpr std::size_t points = taps * phases;
        std::vector<double> step(points + 1, 0.0);
        const double dt = 1.0 / (phases * fine);
        double sum = 0, prev = kernel(-reach);
        for (std::size_t i = 1; i <= points; ++i) {
            for (int k = 1; k <= fine; ++k) {
                const double t = -reach + (static_cast<double>((i - 1) * fine) + k) * dt;
                const double cur = kernel(t);
                sum += (prev + cur) * dt / 2;
                prev = cur;
            }
            step[i] = sum;
        }
        for (std::size_t j = 0; j <= phases; ++j)
            for (std::size_t c = 0; c < taps; ++c)
                rows_[j][c] = static_cast<float>(step[c * phases + j] / sum);
    }

    const std::array<float, taps>& row(std::size_t j) const { return rows_[j]; }

private:
    static double bessel_i0(double x) {
        double term = 1, sum = 1;
        for (int k = 1; term > 1e-12 * sum; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    }

    std::array<std::array<float, taps>, phases + 1> rows_{};
};

namespace {

// A file's edges reach up to about 21 kHz. A device stream may be read half a percent fast,
// which moves everything up as much: its edges stop short at about 20.6 kHz, so that even
// then it has no more above 22 kHz than the file.
// Each is made when first rendered with (some milliseconds of work), so that a speaker can
// be made on the game's path and render on another thread.
const StepTable& step_table(Band band) {
    if (band == Band::file) {
        static const StepTable file(0.44);
        return file;
    }
    static const StepTable device(0.43);
    return device;
}

// Edge times are kept in half ticks, so that the halves of an odd divisor stay exact.
constexpr Tick half_ticks_per_second = 2 * ticks_per_second;

std::int64_t half_ticks_floor(std::int64_t sample) {
    if (sample <= 0) return 0;
    return static_cast<std::int64_t>(static_cast<Tick>(sample) * half_ticks_per_second / sample_rate);
}

}  // namespace

float square_amplitude(int volume) {
    constexpr float loudest = 20000;  // leaves room for the edges' overshoot and the cone's sway
    constexpr float step_down = 0.9545485f;  // 40 dB over the 99 steps from 100 to 1: 10^(-2/99)
    if (volume <= 0) return 0;
    float amplitude = loudest;
    for (int v = std::min(volume, 100); v < 100; ++v) amplitude *= step_down;
    return amplitude;
}

const double DcBlocker::pole = 1 - 2 * std::numbers::pi * corner_hz / sample_rate;

float fade_in_gain(double done) {
    const double x = std::clamp(done, 0.0, 1.0);
    return static_cast<float>(x * x * (3 - 2 * x));
}

std::int16_t pcm_sample(float level) {
    return static_cast<std::int16_t>(std::clamp(std::round(level), -32768.0f, 32767.0f));
}

ToneTrack::ToneTrack(std::size_t capacity, Room room, Band band)
    : room_(room), band_(band), mix_(block + 1), steps_(block + 1) {
    entries_.reserve(capacity);
}

bool ToneTrack::play(Tick start, Tick end, std::uint16_t hz) {
    stop(start);
    if (room_ == Room::fixed && entries_.size() == entries_.capacity()) {
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
        if (entries_.size() == entries_.capacity()) return false;
    }
    if (end > start) entries_.push_back({start, end, hz});
    return true;
}

void ToneTrack::stop(Tick at) {
    while (!empty() && entries_.back().start >= at) entries_.pop_back();
    if (!empty() && entries_.back().end > at) entries_.back().end = at;
}

bool ToneTrack::silent(std::int64_t first, std::int64_t last) const {
    for (std::size_t i = head_; i < entries_.size(); ++i) {
        const ToneEntry& e = entries_[i];
        if (samples_before(e.start) - edge_reach > last) break;
        if (e.hz != 0 && samples_before(e.end) + edge_reach >= first) return false;
    }
    return true;
}

const ToneEntry* ToneTrack::sounding_at(Tick t) const {
    for (std::size_t i = head_; i < entries_.size(); ++i) {
        if (entries_[i].start > t) break;
        if (entries_[i].end > t) return &entries_[i];
    }
    return nullptr;
}

Tick ToneTrack::next_sound(Tick from) const {
    for (std::size_t i = head_; i < entries_.size(); ++i)
        if (entries_[i].hz != 0 && entries_[i].end > from) return std::max(entries_[i].start, from);
    return none;
}

void ToneTrack::forget_before(std::int64_t first) {
    while (!empty() && samples_before(entries_[head_].end) + edge_reach < first) ++head_;
    if (empty()) {
        entries_.clear();
        head_ = 0;
    } else if (head_ >= 64 && head_ > entries_.size() / 2) {
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

void ToneTrack::prepare() const { step_table(band_); }

void ToneTrack::render(SamplePlace from, double rate, std::span<float> out) {
    for (std::size_t done = 0; done < out.size();) {
        const std::size_t n = std::min(block, out.size() - done);
        const double at = from.frac + static_cast<double>(done) * rate;
        const double whole = std::floor(at);
        Window w{{from.whole + static_cast<std::int64_t>(whole), at - whole}, rate, n, 0, 0};
        const double reach = static_cast<double>(edge_reach) * rate;
        w.lo = w.from.whole + static_cast<std::int64_t>(std::floor(w.from.frac - reach)) - 1;
        w.hi = w.from.whole + static_cast<std::int64_t>(std::ceil(w.from.frac + static_cast<double>(n) * rate + reach)) + 1;
        render_block(w);
        float level = 0;
        for (std::size_t i = 0; i < n; ++i) {
            level += steps_[i];
            out[done + i] = level + mix_[i];
        }
        done += n;
    }
}

void ToneTrack::render_block(const Window& w) {
    std::fill(mix_.begin(), mix_.end(), 0.0f);
    std::fill(steps_.begin(), steps_.end(), 0.0f);
    for (std::size_t i = head_; i < entries_.size(); ++i) {
        const ToneEntry& e = entries_[i];
        if (samples_before(e.start) > w.hi) break;
        if (samples_before(e.end) < w.lo) continue;
        add_entry(e, w);
    }
}

// The entry is a square from +1 at its start, flipping every half divisor, back to 0 at its
// end; each of those edges is one band-limited step. Edges before the window only set the
// level it starts from.
void ToneTrack::add_entry(const ToneEntry& entry, const Window& w) {
    if (entry.hz == 0) return;
    const Tick divisor = timer_divisor(entry.hz);
    // At or above the Nyquist frequency a band-limited square has nothing left.
    if (ticks_per_second >= divisor * (sample_rate / 2)) return;

    const auto len = static_cast<std::int64_t>(w.n);
    const Tick lo = static_cast<Tick>(half_ticks_floor(w.lo));
    const Tick hi = static_cast<Tick>(half_ticks_floor(w.hi) + 1);
    const Tick start = 2 * entry.start, end = 2 * entry.end;
    if (end < lo || start >= hi) return;

    const StepTable& table = step_table(band_);
    const auto edge = [&](Tick at, float delta) {
        const Tick scaled = at * sample_rate;
        const auto whole = static_cast<std::int64_t>(scaled / half_ticks_per_second);
        const double frac =
            static_cast<double>(scaled % half_ticks_per_second) / static_cast<double>(half_ticks_per_second);
        // The edge, in window samples.
        const double from = (static_cast<double>(whole - w.from.whole) + (frac - w.from.frac)) / w.rate;
        const auto c0 = static_cast<std::int64_t>(std::ceil(from - static_cast<double>(edge_reach)));
        const double pos = (static_cast<double>(c0 + edge_reach) - from) * phases;
        const std::size_t j = std::min(phases - 1, static_cast<std::size_t>(std::max(0.0, pos)));
        const auto f = static_cast<float>(pos - static_cast<double>(j));
        const auto& r0 = table.row(j);
        const auto& r1 = table.row(j + 1);
        const std::int64_t c_end = std::min<std::int64_t>(static_cast<std::int64_t>(taps), len - c0);
        for (std::int64_t c = std::max<std::int64_t>(0, -c0); c < c_end; ++c) {
            const auto k = static_cast<std::size_t>(c);
            mix_[static_cast<std::size_t>(c0 + c)] += delta * (r0[k] + f * (r1[k] - r0[k]));
        }
        const std::int64_t settled = c0 + static_cast<std::int64_t>(taps);
        if (settled < len) steps_[static_cast<std::size_t>(std::max<std::int64_t>(0, settled))] += delta;
    };

    const Tick flips = (end - start - 1) / divisor;  // toggles strictly inside the entry
    Tick k = 1;
    if (start >= lo) {
        edge(start, 1);
    } else {
        k = std::min(flips + 1, (lo - start + divisor - 1) / divisor);
        steps_[0] += (k - 1) % 2 == 0 ? 1.0f : -1.0f;
    }
    for (; k <= flips; ++k) {
        const Tick at = start + k * divisor;
        if (at >= hi) return;
        edge(at, k % 2 == 1 ? -2.0f : 2.0f);
    }
    if (end < hi) edge(end, flips % 2 == 0 ? -1.0f : 1.0f);
}

}  // namespace zumi

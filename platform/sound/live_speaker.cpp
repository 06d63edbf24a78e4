// SPDX-License-Identifier: MIT
#include "platform/sound/live_speaker.h"

#include <algorithm>
#include <cmath>

#include "game/sound/sound_queue.h"

namespace zumi {

namespace {
constexpr std::int64_t late_queue_allowance = sample_rate * 3 / 1000;
// A stream further behind the clock than this has met a stall, not a drift: it skips.
constexpr std::int64_t stall = sample_rate / 10;
// A lag this far beyond the latency is caught up with at the next silence.
constexpr std::int64_t silence_catch_up = sample_rate / 1000;
// How far behind the clock a reopened device may start, to play a sound whole.
constexpr std::int64_t most_owed = sample_rate / 4;
constexpr double most_rate_change = 0.0003;  // half a cent
// A lag this far off the latency steers the rate by all of most_rate_change.
constexpr double full_steer_error = static_cast<double>(sample_rate) / 200;
// Blocks over which the lag is averaged, so that the jitter of the device's calls does not
// wobble the pitch.
constexpr double steer_blocks = 16;

// The first tick at which the clock stands at sample n.
Tick tick_of(std::int64_t n) {
    if (n <= 0) return 0;
    return (static_cast<Tick>(n) * ticks_per_second + sample_rate - 1) / sample_rate;
}
}  // namespace

LiveSpeaker::LiveSpeaker(int volume, std::int64_t block)
    : block_(block),
      latency_(2 * block + fade_samples + edge_reach + late_queue_allowance),
      amplitude_(square_amplitude(volume)),
      track_(4096, ToneTrack::Room::fixed, Band::device),
      score_(4096, ToneTrack::Room::fixed),
      levels_(static_cast<std::size_t>(block)),
      crossfade_(static_cast<std::size_t>(block)) {}

// A full ring drops the call: far beyond anything the game queues (see commands_).
void LiveSpeaker::play(Tick start, std::uint16_t units, std::uint16_t hz) {
    commands_.push({Command::Kind::play, start, start + Tick{units} * ticks_per_unit, hz});
}

void LiveSpeaker::stop(Tick at) { commands_.push({Command::Kind::stop, at, at, 0}); }

void LiveSpeaker::end(Tick at) { commands_.push({Command::Kind::end, at, at, 0}); }

void LiveSpeaker::set_speed(Tick at, double speed) { commands_.push({Command::Kind::speed, at, at, 0, speed}); }

void LiveSpeaker::leave() { commands_.push({Command::Kind::leave}); }

void LiveSpeaker::land(Tick at) { commands_.push({Command::Kind::land, at, at, 0}); }

Tick LiveSpeaker::to_stream(Tick g) const {
    if (speed_ == 1) return g >= map_game_ ? map_stream_ + (g - map_game_) : map_stream_ - std::min(map_stream_, map_game_ - g);
    const long double at = static_cast<long double>(map_stream_) +
                           (static_cast<long double>(g) - static_cast<long double>(map_game_)) / speed_;
    return at <= 0 ? 0 : static_cast<Tick>(std::llround(at));
}

void LiveSpeaker::rebuild(Tick from) {
    track_.stop(from);
    for (const ToneEntry& e : score_.entries()) {
        const Tick start = std::max(to_stream(e.start), from), end = to_stream(e.end);
        if (end > start) track_.play(start, end, e.hz);
    }
}

// The new speed counts from the clock's tick, so the clock's place on the stream does not
// move; the tone sounding there is cut at its next whole period and goes on from there, at
// its pitch, for what is left of it at the new speed.
void LiveSpeaker::change_speed(Tick at, double speed, Tick ahead) {
    const Tick here = to_stream(at);
    Tick from = std::max(here, ahead);
    if (const ToneEntry* e = track_.sounding_at(from); e != nullptr && e->hz != 0) {
        const Tick period = timer_divisor(e->hz);
        from = std::min(e->end, e->start + (from - e->start + period - 1) / period * period);
    }
    map_game_ = at;
    map_stream_ = here;
    speed_ = speed;
    rebuild(from);
}

// A call that comes after the stream has begun to sound its tick would cut into the middle
// of an edge: it takes effect at the first tick still wholly ahead instead.
void LiveSpeaker::take_commands() {
    const Tick ahead = started_ ? tick_of(place_.whole + edge_reach + 2) : 0;
    while (const auto c = commands_.pop()) {
        const Tick mapped = to_stream(c->start), start = std::max(mapped, ahead);
        switch (c->kind) {
            case Command::Kind::play: {
                score_.play(c->start, c->end, c->hz);
                // What is kept for a change of speed: the last second up to the clock. While a
                // jump catches up, where it lands is not known yet: all that the game may have
                // queued ahead of it is kept (a tune is queued whole, seconds ahead).
                if (!placed_) {
                    const std::span<const ToneEntry> kept = score_.entries();
                    if (kept.size() > 2 * SoundQueue::background_room)
                        score_.forget_before(samples_before(kept[kept.size() - 2 * SoundQueue::background_room].start) - edge_reach);
                    break;
                }
                score_.forget_before(samples_before(std::min(c->start, last_now_)) - sample_rate);
                if (start > mapped && c->hz != 0) ++record_.late_calls;
                track_.play(start, to_stream(c->end), c->hz);
                break;
            }
            case Command::Kind::stop:
                score_.stop(c->start);
                if (placed_) track_.stop(start);
                break;
            case Command::Kind::end:
                end_at_ = samples_before(mapped);
                if (state_ == State::holding) state_ = State::finished;
                break;
            case Command::Kind::speed: change_speed(c->start, c->speed, ahead); break;
            case Command::Kind::leave:
                placed_ = false;
                leaving_ = true;
                break;
            case Command::Kind::land: landing_ = c->start; break;
        }
    }
}

void LiveSpeaker::idle(Tick now) {
    take_commands();
    track_.forget_before(samples_before(to_stream(now)) - latency_);
}

std::int64_t LiveSpeaker::reopen(Tick now, Tick earliest) {
    take_commands();
    const auto clock = static_cast<std::int64_t>(to_stream(now) * sample_rate / ticks_per_second);
    const std::int64_t from = samples_before(to_stream(std::min(earliest, now))) - edge_reach;
    const std::int64_t at = std::max(std::min(from, clock - latency_), clock - latency_ - most_owed);
    place_ = {at, 0};
    started_ = true;
    owed_ = clock - latency_ - at;
    mean_error_ = 0;
    rate_ = 1;
    // Silent since it closed: the stream begins from rest, with nothing left in the cone. It
    // plays a sound whole from before its edge, or fades in where it opens in the middle of one.
    cone_ = DcBlocker();
    const ToneEntry* sounding = track_.sounding_at(tick_of(at + edge_reach));
    if (state_ != State::finished) state_ = sounding != nullptr && sounding->hz != 0 ? State::holding : State::sounding;
    return owed_;
}

void LiveSpeaker::fill(std::span<std::int16_t> out, Tick now) {
    last_now_ = now;
    take_commands();
    for (std::size_t done = 0; done < out.size();) {
        if (landing_ && !leaving_) {
            // The stream goes on from where it is, with the landing tick the clock's place.
            placed_ = true;
            map_game_ = *landing_;
            if (started_) map_stream_ = tick_of(place_.whole + latency_);
            rebuild(started_ ? tick_of(place_.whole + edge_reach + 2) : 0);
            landing_.reset();
            if (state_ != State::finished) state_ = State::holding;
        }
        const auto clock = static_cast<std::int64_t>(to_stream(now) * sample_rate / ticks_per_second) +
                           static_cast<std::int64_t>(done);
        std::size_t n = std::min(out.size() - done, static_cast<std::size_t>(block_));
        // Running late, a block stops where the tone sounding (or ringing out) ends, so that a
        // rest after it takes the lag up, however short the rest.
        if (state_ == State::sounding && started_ && clock - place_.whole > latency_ + silence_catch_up)
            for (const std::int64_t at : {place_.whole, place_.whole - edge_reach - 2})
                if (const ToneEntry* e = track_.sounding_at(tick_of(at)); e != nullptr && e->hz != 0) {
                    const std::int64_t to_rest = samples_before(e->end) + edge_reach + 2 - place_.whole;
                    if (to_rest > 0 && static_cast<std::size_t>(to_rest) < n) n = static_cast<std::size_t>(to_rest);
                    break;
                }
        fill_block(out.subspan(done, n), clock);
        done += n;
    }
    if (state_ == State::finished) ended_.store(true, std::memory_order_release);
}

void LiveSpeaker::advance(std::size_t samples) {
    const double at = place_.frac + static_cast<double>(samples) * rate_;
    const double whole = std::floor(at);
    place_ = {place_.whole + static_cast<std::int64_t>(whole), at - whole};
    track_.forget_before(place_.whole - 2);
}

template <typename Gain>
void LiveSpeaker::render(std::span<std::int16_t> out, Gain gain) {
    const std::span<float> levels(levels_.data(), out.size());
    track_.render(place_, rate_, levels);
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = pcm_sample(cone_.pass(levels[k]) * amplitude_ * gain(k));
    advance(out.size());
}

// The stream behind, faded out, and the stream at the clock's place, faded in, together.
void LiveSpeaker::skip_to(std::int64_t place, std::span<std::int16_t> out) {
    const std::size_t n = out.size(), f = std::min(n, static_cast<std::size_t>(fade_samples));
    const std::span<float> old(crossfade_.data(), f), levels(levels_.data(), n);
    track_.render(place_, rate_, old);
    place_ = {place, 0};
    mean_error_ = 0;
    track_.render(place_, rate_, levels);
    for (std::size_t k = 0; k < n; ++k) {
        float level = levels[k];
        if (k < f) {
            const float w = fade_in_gain(static_cast<double>(k) / static_cast<double>(f));
            level = w * level + (1 - w) * old[k];
        }
        out[k] = pcm_sample(cone_.pass(level) * amplitude_);
    }
    advance(n);
    ++record_.skips;
}

// clock: the timeline sample the clock stands at. The lag behind it is what the stream may
// still render: kept at the latency by the rate, never let run out.
void LiveSpeaker::fill_block(std::span<std::int16_t> out, std::int64_t clock) {
    const auto fill_silence = [&](std::size_t from) { std::fill(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), std::int16_t{0}); };
    if (state_ == State::finished) return fill_silence(0);
    if (leaving_) {
        // What sounds fades out at once; nothing of it is heard after the jump.
        const std::size_t f = std::min(out.size(), static_cast<std::size_t>(fade_samples));
        render(out.first(f), [&](std::size_t k) { return fade_in_gain(static_cast<double>(f - k) / static_cast<double>(f)); });
        fill_silence(f);
        track_.stop(0);
        leaving_ = false;
        state_ = State::holding;
        return;
    }
    if (!placed_) return fill_silence(0);
    if (!started_) {
        place_ = {clock - latency_, 0};
        started_ = true;
    }
    const auto lag = [&] { return static_cast<double>(clock - place_.whole) - place_.frac; };
    const auto fade = static_cast<double>(fade_samples);
    if (state_ == State::holding) {
        if (end_at_ >= 0) {
            state_ = State::finished;
            return fill_silence(0);
        }
        if (lag() < static_cast<double>(latency_)) return fill_silence(0);
        // Nothing sounds while the stream holds: after a stall it may start at the clock's place.
        if (lag() > static_cast<double>(latency_ + owed_ + stall)) place_ = {clock - latency_, 0};
        mean_error_ = 0;
        rate_ = 1;
        state_ = State::sounding;
        return render(out, [&](std::size_t k) { return fade_in_gain(static_cast<double>(k) / fade); });
    }
    if (lag() > static_cast<double>(latency_ + owed_ + stall)) return skip_to(clock - latency_, out);
    // Caught up in a silence: as far as the clock's place, or to just before the next sound
    // when the silence is shorter than the lag (a tune's rests may be shorter than a block).
    if (lag() > static_cast<double>(latency_ + silence_catch_up) && track_.silent(place_.whole - 1, place_.whole + 1)) {
        const Tick next = track_.next_sound(tick_of(place_.whole));
        const std::int64_t before_next = next == ToneTrack::none ? clock : samples_before(next) - edge_reach - 2;
        const std::int64_t to = std::min(clock - latency_, before_next);
        if (to > place_.whole) {
            place_ = {to, 0};
            mean_error_ = 0;
            owed_ = std::max<std::int64_t>(0, std::min(owed_, clock - latency_ - to));
            ++record_.silent_skips;
        }
    }
    // A device that runs fast is waited for in a silence: the cone settles, the place stays.
    // A clock that stands is not waited for: the stream fades out and holds, as in a tone.
    const bool clock_moves = clock > last_clock_;
    last_clock_ = clock;
    if (clock_moves && lag() < static_cast<double>(latency_ - silence_catch_up) &&
        track_.silent(place_.whole - 1, place_.whole + static_cast<std::int64_t>(out.size()) + 1)) {
        for (std::int16_t& s : out) s = pcm_sample(cone_.pass(0) * amplitude_);
        ++record_.silent_waits;
        return;
    }

    mean_error_ += (lag() - static_cast<double>(latency_ + owed_) - mean_error_) / steer_blocks;
    rate_ = 1 + most_rate_change * std::clamp(mean_error_ / full_steer_error, -1.0, 1.0);
    record_.lowest_rate = std::min(record_.lowest_rate, rate_);
    record_.highest_rate = std::max(record_.highest_rate, rate_);

    const std::size_t n = out.size();
    // Samples before the program's end (when told) and before the timeline runs out.
    const double to_end = end_at_ < 0 ? 1e18 : (static_cast<double>(end_at_ - place_.whole) - place_.frac) / rate_;
    const double room = (lag() - static_cast<double>(edge_reach + late_queue_allowance)) / rate_;
    if (room >= static_cast<double>(n) + fade && to_end >= static_cast<double>(n) + fade)
        return render(out, [](std::size_t) { return 1.0f; });
    // Too near the end of the timeline or of the program to play a block and still fade out
    // after it: fade out within this one, and hold (or finish) after it.
    const std::size_t total = std::min(n, static_cast<std::size_t>(std::max(0.0, std::min(room, to_end))));
    const double length = std::min(fade, static_cast<double>(total));
    render(out.first(total), [&](std::size_t k) { return fade_in_gain(static_cast<double>(total - k) / length); });
    fill_silence(total);
    if (to_end <= room) {
        state_ = State::finished;
    } else {
        state_ = State::holding;
        ++record_.holds;
    }
}

}  // namespace zumi

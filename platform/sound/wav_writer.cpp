// SPDX-License-Identifier: MIT
#include "platform/sound/wav_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "ground/quoted.h"

namespace zumi {

namespace {

// Turns tones given in ticks into a 16-bit WAV file, in two layers. Each play() or stop() changes
// the planned tones, then renders the samples that can no longer change, through the DC blocker
// and the volume, into the file. The file's sample count doubles as the place where the next
// rendering starts, so samples go out once and in order. finish() renders the held-back tail with
// its fade and closes the file; later calls add nothing.
constexpr std::int64_t header_bytes = WavFile::header_bytes;

// Low byte first, as WAV wants: 48000 (0xBB80) is stored as 80 BB. Bits above the low 16 are
// dropped.
void put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

std::array<std::uint8_t, header_bytes> header(std::int64_t samples) {
    const auto data = static_cast<std::uint32_t>(samples * 2);
    std::array<std::uint8_t, header_bytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // This size leaves out the first 8 bytes of the file, so it is 44 - 8 = 36 plus the data:
    // 48000 samples give 96000 and 96036.
    put32(h.data() + 4, 36 + data);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1);  // PCM
    put16(h.data() + 22, 1);  // mono
    put32(h.data() + 24, static_cast<std::uint32_t>(sample_rate));
    put32(h.data() + 28, static_cast<std::uint32_t>(sample_rate * 2));
    put16(h.data() + 32, 2);
    put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, data);
    return h;
}

}  // namespace

namespace {
std::string_view bytes_of(const std::array<std::uint8_t, header_bytes>& h) {
    return {reinterpret_cast<const char*>(h.data()), h.size()};
}
}  // namespace

WavFile::WavFile(const std::string& path, std::int64_t capacity) : file_(path), capacity_(capacity) {
    if (!file_.write(bytes_of(header(0))) || !file_.flush()) {
        const std::string error = file_.error();
        file_.discard();
        throw SpeakerError(error);
    }
}

WavFile::~WavFile() { close(); }

// Hands `ok` back, and after a failure recounts from the file's real size: 1045 bytes hold (1045 -
// 44) / 2 = 500 whole samples.
bool WavFile::check(bool ok) {
    // What a failed write kept back is not in the file: the header counts what is.
    if (const auto size = file_.size(); !ok && size)
        samples_ = std::clamp<std::int64_t>((*size - header_bytes) / 2, 0, samples_);
    return ok;
}

void WavFile::append(std::span<const std::int16_t> samples) {
    if (closed_ || !file_.error().empty()) return;
    // A block that crosses the capacity is written as far as it fits, and only then is the error
    // set: with room for 2 of 5 samples, 2 go out.
    const bool full = samples_ + static_cast<std::int64_t>(samples.size()) > capacity_;
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(samples.size()), capacity_ - samples_));
    std::array<std::uint8_t, 2 * 1024> bytes;
    for (std::size_t done = 0; done < n;) {
        const std::size_t k = std::min(n - done, bytes.size() / 2);
        for (std::size_t i = 0; i < k; ++i)
            put16(bytes.data() + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
        const bool written = file_.write({reinterpret_cast<const char*>(bytes.data()), 2 * k});
        // Counted before check(), whose clamp could otherwise not keep the part of this chunk that
        // did reach the file.
        samples_ += static_cast<std::int64_t>(k);  // the header counts what is there
        if (!check(written)) return;
        done += k;
    }
    if (full)
        file_.fail("the WAV file " + escaped(file_.path()) +
                   " is full (4 GiB, about 12 hours): the sound after is not in it");
}

void WavFile::fix_sizes() {
    if (closed_) return;
    check(file_.write_at(0, bytes_of(header(samples_))) && file_.flush());
}

void WavFile::close() {
    if (closed_) return;
    fix_sizes();
    check(file_.close());
    // Set last, because fix_sizes() does nothing once closed_ is true.
    closed_ = true;
}

namespace {
constexpr std::int64_t no_fade = std::numeric_limits<std::int64_t>::max();
}

WavSpeaker::WavSpeaker(const std::string& path, int volume)
    : file_(path),
      track_(1024, ToneTrack::Room::grows),
      amplitude_(square_amplitude(volume)),
      levels_(4096),
      block_(levels_.size()) {}

WavSpeaker::~WavSpeaker() { finish(end_); }

std::string WavSpeaker::finish(Tick end) {
    if (finished_) return file_.error();
    finished_ = true;
    // Everything before settled_ may be written already, fade or not.
    const Tick last = std::max(end, settled_);
    track_.stop(last);
    // With the end at sample 48000 the fade covers the 480 samples before it, and 24 silent ones
    // follow.
    write_until(samples_before(last) + edge_reach, samples_before(last));
    file_.close();
    return file_.error();
}

// The queue starts an entry later than the previous one ends only when nothing sounds, and
// then it starts it at its own now: time has reached that tick for good.
void WavSpeaker::play(Tick start, std::uint16_t units, std::uint16_t hz) {
    if (finished_) return;
    if (start > track_.last_end()) settled_ = std::max(settled_, start);
    // With 0 units end equals start: the track adds no entry but still cuts off what was planned
    // from start on.
    const Tick end = start + Tick{units} * ticks_per_unit;
    track_.play(start, end, hz);
    end_ = std::max(end_, end);
    write_settled();
}

void WavSpeaker::stop(Tick at) {
    if (finished_) return;
    track_.stop(at);
    settled_ = std::max(settled_, at);
    // May move end_ back, since the tone cut off here no longer lasts to its planned end.
    end_ = settled_;
    write_settled();
}

// What can no longer change, short of a fade at the end that may still come.
void WavSpeaker::write_settled() {
    // Holds back 24 + 480 samples: settled up to sample 48000, the file is written up to 47496.
    // Early on the result is negative and nothing is written.
    write_until(samples_before(settled_) - edge_reach - fade_samples, no_fade);
}

void WavSpeaker::write_until(std::int64_t sample, std::int64_t fade_end) {
    while (file_.samples() < sample) {
        const std::int64_t first = file_.samples();
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(sample - first, static_cast<std::int64_t>(block_.size())));
        const std::span<float> levels(levels_.data(), n);
        track_.render(first, levels);
        for (std::size_t i = 0; i < n; ++i) {
            // The blocker carries its state from one sample to the next, so skipping or repeating
            // a sample would alter those after it.
            float level = cone_.pass(levels[i]) * amplitude_;
            if (const std::int64_t left = fade_end - first - static_cast<std::int64_t>(i);
                fade_end != no_fade && left < fade_samples)
                level *= fade_in_gain(static_cast<double>(left) / fade_samples);
            block_[i] = pcm_sample(level);
        }
        file_.append(std::span<const std::int16_t>(block_.data(), n));
        track_.forget_before(file_.samples());
        if (file_.samples() == first) {  // the file is full, failed or closed: the sound goes on unwritten
            track_.forget_before(sample);
            return;
        }
    }
    if (file_.samples() - fixed_at_ >= sample_rate) {
        file_.fix_sizes();
        fixed_at_ = file_.samples();
    }
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// What the speaker plays, as a 16-bit mono 48 kHz WAV file rendered by ticks: the same calls
// give the same file, however fast or slow the game ran.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "ground/speaker.h"
#include "platform/files/output_file.h"
#include "platform/sound/square_synth.h"

namespace zumi {

// A WAV file that cannot be created, before anything starts.
struct SpeakerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A WAV file being written: the header goes out at once and its sizes are fixed on the way,
// so a file cut short by a killed game still reads up to the last fix.
class WavFile {
public:
    static constexpr std::int64_t header_bytes = 44;
    // The samples the 32-bit sizes of a WAV file can count: about 12 hours.
    static constexpr std::int64_t most_samples = (0xFFFFFFFFLL - header_bytes) / 2;

    // Throws SpeakerError ("cannot write PATH: reason"). Past `capacity` samples the file
    // stops with an error.
    explicit WavFile(const std::string& path, std::int64_t capacity = most_samples);
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    void append(std::span<const std::int16_t> samples);
    // The header's sizes to the samples written so far, and everything flushed.
    void fix_sizes();
    // Fixes the sizes and closes the file; nothing is written after.
    void close();
    std::int64_t samples() const { return samples_; }
    // The first write that failed ("cannot write PATH: reason"), or the file full, or empty.
    // Writing stops there.
    const std::string& error() const { return file_.error(); }

private:
    bool check(bool ok);

    OutputFile file_;
    std::int64_t capacity_;
    std::int64_t samples_ = 0;
    bool closed_ = false;
};

// The samples go through the DC blocker, as a speaker's would. The program's end fades the
// sound out over the last few milliseconds before it, and the file runs on for the reach of
// the final edge, so it ends in silence.
class WavSpeaker final : public Speaker {
public:
    WavSpeaker(const std::string& path, int volume);
    // Finishes at the last tick played or stopped, unless finished before.
    ~WavSpeaker() override;

    void play(Tick start, std::uint16_t units, std::uint16_t hz) override;
    void stop(Tick at) override;
    // The program ends at `end`: renders up to it and closes the file; returns a failed
    // write, or empty. Later calls change nothing.
    std::string finish(Tick end);

private:
    // Samples up to `sample`, faded out to nothing at fade_end.
    void write_until(std::int64_t sample, std::int64_t fade_end);
    void write_settled();

    WavFile file_;
    ToneTrack track_;
    DcBlocker cone_;
    float amplitude_;
    Tick settled_ = 0;  // no later call can change what sounds before this tick
    Tick end_ = 0;      // the last tick played or stopped
    bool finished_ = false;
    std::int64_t fixed_at_ = 0;
    std::vector<float> levels_;
    std::vector<std::int16_t> block_;
};

}  // namespace zumi

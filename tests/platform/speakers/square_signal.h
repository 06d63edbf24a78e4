// SPDX-License-Identifier: MIT
#pragma once
// Reading sound back: WAV and raw files, levels of single frequencies, and the square's edges
// and stretches recovered from the samples alone.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zumi::testing {

// A path in the temporary directory for this process's file `name`.
std::string temp_path(const std::string& name);

struct WavContents {
    std::uint32_t riff_size = 0;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0, byte_rate = 0;
    std::uint32_t data_size = 0;
    std::size_t file_size = 0;
    std::vector<std::int16_t> samples;  // as many as data_size says
};
WavContents read_wav(const std::string& path);
// Native 16-bit samples, as SDL's file driver writes them.
std::vector<std::int16_t> read_raw(const std::string& path);

// The amplitude of one frequency in the samples (Blackman-Harris windowed, so a strong tone
// nearby does not leak into it).
double amplitude_at(std::span<const std::int16_t> samples, double hz);

// The samples as they were before the DC blocker (see square_synth.h): the plain square back.
std::vector<std::int16_t> without_dc_blocker(std::span<const std::int16_t> samples);

// The largest step between neighbouring samples.
int largest_step(std::span<const std::int16_t> samples);
// The loudest sample at either side of a silence (a run of at least `run` zeros): what a
// sound starts or stops at. A fade stops at a whisper; a hard cut at the sound's level.
int loudest_at_silence(std::span<const std::int16_t> samples, std::size_t run = 48);

// A step of the square between the levels -1, 0 and +1 (in units of its amplitude), at a
// position in samples: where it crosses the middle between the two levels.
struct Edge {
    double at;
    int from, to;
};
std::vector<Edge> find_edges(std::span<const std::int16_t> samples, float amplitude);

// A stretch of one tone, or of silence, told from the edges: a tone starts at +1 and flips
// every half period; a new tone shows where the flips break step.
struct Stretch {
    double start = 0;  // in samples
    double end = 0;
    bool tone = false;
    double half_period = 0;  // of a tone, in samples; 0 when it is too short to flip
};
// Throws std::runtime_error where the edges do not make a square.
std::vector<Stretch> find_stretches(const std::vector<Edge>& edges, double end);

// The sounds of a stream, each from its first loud sample (half the square's amplitude) to
// its last, with a millisecond of quiet (48 samples) or more between them, and its half
// period: the square crosses zero at each flip, and the median of its whole periods is immune
// to a flip missed or doubled. Only sounds of 10 ms or more.
struct Sound {
    double start, end, half;  // in samples
};
std::vector<Sound> sounds_of(std::span<const std::int16_t> stream, float amplitude);

// How a stream matches a reference shifted by `offset` (stream[i + offset] == reference[i]),
// allowing the shift to move by a few samples now and then; up to the stream's end.
struct Alignment {
    std::size_t matched = 0;     // reference samples found in the stream
    std::size_t mismatched = 0;  // reference samples not found
    std::size_t slips = 0;       // samples the shift moved by, all told
};
Alignment align(std::span<const std::int16_t> stream, std::span<const std::int16_t> reference,
                std::ptrdiff_t offset);

}  // namespace zumi::testing

// SPDX-License-Identifier: MIT
#include "tests/platform/speakers/square_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <stdexcept>

#include <unistd.h>

#include "platform/sound/square_synth.h"

namespace zumi::testing {

namespace {

// Throws when the file cannot be opened, so a missing recording is not mistaken for an empty one.
std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number of up to four bytes, highest byte first: 34 12 in the file gives
// 0x1234. Reading past the end throws, through at().
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// Where the line through (n - 1, a) and (n, b) crosses level.
double crossing(std::size_t n, double a, double b, double level) {
    // With n = 10, a = 0, b = 100 and level 25 this gives 9.25. a and b must differ; callers pass
    // two samples on either side of the level.
    return static_cast<double>(n - 1) + (level - a) / (b - a);
}

}  // namespace

namespace {

// The files of one test program, gone when it ends.
class TempFiles final : public ::testing::Environment {
public:
    // The first call makes the directory and registers its removal; later calls return the same
    // path. The process id in the name keeps test programs running at the same time apart, and
    // gtest owns the registered object.
    static const std::filesystem::path& dir() {
        static const std::filesystem::path d = [] {
            auto p =
                std::filesystem::temp_directory_path() / ("zumidox-speaker-" + std::to_string(::getpid()));
            std::filesystem::create_directories(p);
            ::testing::AddGlobalTestEnvironment(new TempFiles);
            return p;
        }();
        return d;
    }
    void TearDown() override { std::filesystem::remove_all(dir()); }
};

}  // namespace

// Only names the file: the same name gives the same path again, so a later use overwrites an
// earlier one.
std::string temp_path(const std::string& name) { return (TempFiles::dir() / name).string(); }

// Expects the plain 44-byte header, with the format chunk straight after "WAVE" and the data chunk
// at byte 36; any other layout throws.
WavContents read_wav(const std::string& path) {
    const auto b = read_bytes(path);
    if (b.size() < 44) throw std::runtime_error(path + ": too short for a WAV header");
    WavContents w;
    w.file_size = b.size();
    w.riff_size = le(b, 4, 4);
    w.format = static_cast<std::uint16_t>(le(b, 20, 2));
    w.channels = static_cast<std::uint16_t>(le(b, 22, 2));
    w.rate = le(b, 24, 4);
    w.byte_rate = le(b, 28, 4);
    w.bits = static_cast<std::uint16_t>(le(b, 34, 2));
    w.data_size = le(b, 40, 4);
    if (std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
        std::string(b.begin() + 36, b.begin() + 40) != "data")
        throw std::runtime_error(path + ": not a plain WAV header");
    // The smaller of the size the header claims and the bytes really there, in whole samples: 101
    // bytes of data give 50.
    const std::size_t n = std::min<std::size_t>(w.data_size, b.size() - 44) / 2;
    // The cast brings the sign back: the bytes FF FF are read as 65535 and become -1.
    for (std::size_t i = 0; i < n; ++i) w.samples.push_back(static_cast<std::int16_t>(le(b, 44 + 2 * i, 2)));
    return w;
}

std::vector<std::int16_t> read_raw(const std::string& path) {
    const auto b = read_bytes(path);
    std::vector<std::int16_t> s(b.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(le(b, 2 * i, 2));
    return s;
}

// Correlates the samples with a turning unit vector at hz, taking 48000 samples a second. A sine
// puts half its amplitude at the positive frequency, hence the factor 2 in the result. Needs at
// least two samples, as the window divides by n - 1.
double amplitude_at(std::span<const std::int16_t> samples, double hz) {
    const std::size_t n = samples.size();
    const auto turn = std::polar(1.0, -2 * std::numbers::pi * hz / 48000);
    std::complex<double> phase = 1, sum = 0;
    double weight = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
        // The weight rises from 0.00006 at either end to 1 in the middle, so that cutting the
        // signal off there spills little of other frequencies into this one.
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        sum += w * samples[i] * phase;
        weight += w;
        phase *= turn;
    }
    return 2 * std::abs(sum) / weight;
}

// The blocker gives y[n] = x[n] - x[n-1] + pole * y[n-1]; solved for x[n], this is a running sum
// that starts from silence. A steady 100 comes in as 100, then 100 * pole, and both give 100
// again. The sum stays a double, so rounding the output does not feed back into it.
std::vector<std::int16_t> without_dc_blocker(std::span<const std::int16_t> samples) {
    std::vector<std::int16_t> out;
    double before = 0, last = 0;
    for (const std::int16_t y : samples) {
        before += y - DcBlocker::pole * last;
        last = y;
        out.push_back(static_cast<std::int16_t>(std::lround(before)));
    }
    return out;
}

int largest_step(std::span<const std::int16_t> samples) {
    int most = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) most = std::max(most, std::abs(samples[i] - samples[i - 1]));
    return most;
}

// The loudest sample right beside a stretch of at least `run` zeros, which tells how abruptly
// sound meets silence. For 0 0 0 5 9 0 and a run of 3 it is 5: the single zero after the 9 is too
// short to count.
int loudest_at_silence(std::span<const std::int16_t> samples, std::size_t run) {
    int most = 0;
    for (std::size_t i = 0; i < samples.size();) {
        if (samples[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < samples.size() && samples[end] == 0) ++end;
        if (end - i >= run) {
            if (i > 0) most = std::max(most, std::abs(int{samples[i - 1]}));
            if (end < samples.size()) most = std::max(most, std::abs(int{samples[end]}));
        }
        i = end;
    }
    return most;
}

// From a level, a step to another shows as the samples crossing the middle between them; a
// flip (+1 to -1) is told from an end (+1 to 0) by reaching the far side within a few samples.
std::vector<Edge> find_edges(std::span<const std::int16_t> samples, float amplitude) {
    // Scaled so that the square's levels lie near +1, 0 and -1.
    const auto y = [&](std::size_t n) { return samples[n] / static_cast<double>(amplitude); };
    std::vector<Edge> edges;
    int level = 0;
    for (std::size_t n = 1; n < samples.size(); ++n) {
        if (level == 0) {
            if (std::abs(y(n)) >= 0.5) {
                const int to = y(n) > 0 ? 1 : -1;
                // A rise from 0.2 to 0.8 crosses 0.5 halfway, so the edge is placed at n - 0.5.
                edges.push_back({crossing(n, y(n - 1), y(n), 0.5 * to), 0, to});
                level = to;
            }
            continue;
        }
        // Multiplying by level lets one test serve both sides: the product is positive while the
        // signal is still on its own side.
        if (level * y(n) >= 0.5) continue;
        std::size_t far = n;
        while (far < samples.size() && far < n + 4 && level * y(far) > -0.5) ++far;
        if (far < samples.size() && far < n + 4) {
            // Finds the first sample at or past zero. The search ends at `far` at the latest, as
            // that one is already on the other side.
            std::size_t z = n;
            while (level * y(z) > 0) ++z;
            edges.push_back({crossing(z, y(z - 1), y(z), 0), level, -level});
            level = -level;
            // The samples up to `far` belong to this flip; going on from n would judge them
            // against the new level too early.
            n = far;
        } else {
            edges.push_back({crossing(n, y(n - 1), y(n), 0.5 * level), level, 0});
            level = 0;
        }
    }
    return edges;
}

// Walks the edges with at most one tone open at a time and writes down only where each stretch
// starts; the ends are filled in afterwards. Edges that cannot follow one another throw.
std::vector<Stretch> find_stretches(const std::vector<Edge>& edges, double end) {
    std::vector<Stretch> stretches{{0, 0, false, 0}};
    struct Tone {
        // Empty when the tone before ended at +1: the new one starts at +1 as well, so no edge
        // marks the place and it is worked out from the first flip.
        std::optional<double> start;
        std::vector<double> flips;
        std::optional<double> half;  // from the first two edges
    };
    std::optional<Tone> tone;
    const auto close_tone = [&] {
        const auto& flips = tone->flips;
        // The mean spacing over all flips, which evens out the error of placing each one. A single
        // flip has to be measured from the known start.
        double half = 0;
        if (flips.size() >= 2)
            half = (flips.back() - flips.front()) / static_cast<double>(flips.size() - 1);
        else if (flips.size() == 1 && tone->start)
            half = flips.front() - *tone->start;
        if (!tone->start && half == 0) throw std::runtime_error("a tone too short to place");
        stretches.push_back({tone->start ? *tone->start : flips.front() - half, 0, true, half});
        tone.reset();
    };
    for (const Edge& e : edges) {
        if (e.from == 0) {
            if (tone || e.to != 1) throw std::runtime_error("a tone that does not start at +1");
            tone = Tone{e.at, {}, {}};
        } else if (e.to == 0) {
            if (!tone) throw std::runtime_error("an end without a tone");
            close_tone();
            stretches.push_back({e.at, 0, false, 0});
        } else {
            if (!tone) throw std::runtime_error("a flip without a tone");
            const double last = tone->flips.empty() ? tone->start.value() : tone->flips.back();
            // With a half period of 54.5 samples, a spacing of 54.7 is still the same tone, while
            // 55 starts a new one.
            if (tone->half && std::abs(e.at - last - *tone->half) > 0.25) {
                // A new tone: on this edge when it comes up from -1, else half a period before.
                close_tone();
                tone = e.to == 1 ? Tone{e.at, {}, {}} : Tone{std::nullopt, {e.at}, {}};
                continue;
            }
            if (!tone->half && (tone->start || !tone->flips.empty())) tone->half = e.at - last;
            tone->flips.push_back(e.at);
        }
    }
    if (tone) close_tone();
    // Each stretch ends where the next starts, so they cover the time without gaps until the
    // shortest are dropped below.
    for (std::size_t i = 0; i + 1 < stretches.size(); ++i) stretches[i].end = stretches[i + 1].start;
    stretches.back().end = end;
    std::erase_if(stretches, [](const Stretch& s) { return s.end - s.start < 0.5; });
    return stretches;
}

// Counts the reference's samples found in the stream, starting at the given offset and shifting it
// when the stream has samples too many or too few. Reference samples left over when the stream
// ends count neither way.
Alignment align(std::span<const std::int16_t> stream, std::span<const std::int16_t> reference,
                std::ptrdiff_t offset) {
    // A new offset is accepted only if this many samples in a row agree, or those that remain at
    // the reference's end.
    constexpr std::ptrdiff_t run = 16;
    const auto size = static_cast<std::ptrdiff_t>(stream.size());
    const auto agrees = [&](std::ptrdiff_t i, std::ptrdiff_t o) {
        for (std::ptrdiff_t k = 0; k < run && i + k < static_cast<std::ptrdiff_t>(reference.size()); ++k) {
            const std::ptrdiff_t j = i + k + o;
            if (j < 0 || j >= size ||
                stream[static_cast<std::size_t>(j)] != reference[static_cast<std::size_t>(i + k)])
                return false;
        }
        return true;
    };
    // Slips gather unseen where the samples stand still (silence, a low tone's flat top); a
    // sample left out where they move is missing from the stream altogether.
    Alignment a;
    const auto slip = [&](std::ptrdiff_t& i) {
        // The smallest shift wins. A larger offset means extra samples in the stream, a smaller
        // one that some were left out.
        for (std::ptrdiff_t d = 1; d <= 64; ++d) {
            for (const std::ptrdiff_t s : {d, -d})
                if (agrees(i, offset + s)) {
                    offset += s;
                    a.slips += static_cast<std::size_t>(d);
                    return true;
                }
            // Here reference samples are missing. With offset 10 at i = 100, and reference[103]
            // found at stream[110], the offset becomes 7 and i 103; the three skipped count as
            // slips, not as mismatches.
            if (agrees(i + d, offset - d)) {
                offset -= d;
                a.slips += static_cast<std::size_t>(d);
                i += d;
                return true;
            }
        }
        return false;
    };
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(reference.size()) && i + offset < size; ++i) {
        const std::ptrdiff_t j = i + offset;
        if ((j >= 0 && stream[static_cast<std::size_t>(j)] == reference[static_cast<std::size_t>(i)]) ||
            slip(i))
            ++a.matched;
        else
            ++a.mismatched;
    }
    return a;
}

// A millisecond of quiet parts two sounds; a flip crosses zero in a swing of the square's size.
std::vector<Sound> sounds_of(std::span<const std::int16_t> stream, float amplitude) {
    const float loud = amplitude / 2;
    std::vector<Sound> sounds;
    std::vector<double> crossings;
    std::optional<std::size_t> from, last_loud;
    const auto close = [&] {
        while (!crossings.empty() && crossings.back() > static_cast<double>(*last_loud)) crossings.pop_back();
        // Leaves out anything shorter than 10 ms, and needs three crossings, the fewest that span
        // a whole period.
        if (*last_loud - *from >= static_cast<std::size_t>(sample_rate / 100) && crossings.size() >= 3) {
            std::vector<double> periods;
            // Spacing every second crossing measures whole periods, so uneven halves cancel out.
            // Crossings at 0, 54, 109 and 163 give 109 twice, a half period of 54.5; the median
            // taken next ignores a few odd ones.
            for (std::size_t k = 2; k < crossings.size(); ++k) periods.push_back(crossings[k] - crossings[k - 2]);
            std::nth_element(periods.begin(), periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2), periods.end());
            sounds.push_back({static_cast<double>(*from), static_cast<double>(*last_loud), periods[periods.size() / 2] / 2});
        }
        from.reset();
        crossings.clear();
    };
    for (std::size_t i = 1; i < stream.size(); ++i) {
        const double a = stream[i - 1], b = stream[i];
        if (std::abs(b) >= loud) {
            // A sound is closed only when the next loud sample comes, so its end is the last loud
            // sample, not the end of the quiet.
            if (from && *last_loud + 48 < i) close();
            if (!from) from = i;
            last_loud = i;
        }
        // A flip crosses zero in a swing of the square's size; the quiet's own wobble does not.
        if (from && std::abs(a - b) > loud / 2 && ((a > 0 && b <= 0) || (a < 0 && b >= 0)))
            crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    // The last sound has no later one to close it.
    if (from) close();
    return sounds;
}


}  // namespace zumi::testing

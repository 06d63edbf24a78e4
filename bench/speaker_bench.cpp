// SPDX-License-Identifier: MIT
// What the speaker costs: the rendering time per second of sound, on the device's path and
// the WAV file's. Then the device path in real time, through SDL's audio thread (SDL's dummy
// driver unless SDL_AUDIODRIVER names another), and through SDL's disk driver while every
// core is busy with another load: how the stream's rate was steered, its sample steps and its
// energy above 22 kHz against the WAV of the same calls, and the latency from an entry's tick
// to its first sample leaving for the device.
//
//   speaker_bench [--quick]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/real_clock.h"
#include "platform/sound/live_speaker.h"
#include "platform/sound/sdl_library.h"
#include "platform/sound/speaker_devices.h"
#include "platform/sound/wav_writer.h"

namespace {

using namespace zumi;

constexpr std::int64_t block = 480;

// A file of this run's own in the temporary folder: benches and their smoke tests of other
// builds may run at the same time.
std::filesystem::path temp_file(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("zumidox-" + std::to_string(::getpid()) + "-" + name);
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Calls for `seconds` of sound: entries of one pitch back to back, or the game's own mix of
// tunes (with their rests) and the steps' short ticks.
std::vector<ToneEntry> sound(double seconds, int hz) {
    std::vector<ToneEntry> entries;
    const auto end = static_cast<Tick>(seconds * ticks_per_second);
    if (hz >= 0) {
        for (Tick t = 0; t < end; t += 300 * ticks_per_unit)
            entries.push_back({t, t + 300 * ticks_per_unit, static_cast<std::uint16_t>(hz)});
        return entries;
    }
    const std::uint16_t tune[] = {659, 784, 784, 880, 784, 659, 523, 587};
    Tick t = 0;
    for (std::size_t i = 0; t < end; ++i) {
        const bool step = i % 3 == 2;
        const Tick units = step ? 6 : 106;
        entries.push_back({t, t + units * ticks_per_unit, step ? std::uint16_t{3800} : tune[i % 8]});
        t += units * ticks_per_unit;
        entries.push_back({t, t + 15 * ticks_per_unit, 0});
        t += 15 * ticks_per_unit;
    }
    return entries;
}

void report(const char* what, double cpu, double seconds) {
    std::printf("  %-28s %8.1f us per second of sound  = %.4f%% of one core\n", what, cpu / seconds * 1e6,
                cpu / seconds * 100);
}

// The device's path: the game's calls and the device's blocks, as SDL's thread asks for them.
double device_path(const std::vector<ToneEntry>& entries, double seconds) {
    LiveSpeaker live(70, block);
    std::vector<std::int16_t> out(block);
    const auto blocks = static_cast<std::int64_t>(seconds * sample_rate) / block;
    std::size_t next = 0;
    const double start = thread_cpu_seconds();
    for (std::int64_t k = 0; k < blocks; ++k) {
        const Tick now = static_cast<Tick>((k * block + live.latency()) * ticks_per_second / sample_rate) + 1;
        for (; next < entries.size() && entries[next].start <= now; ++next)
            live.play(entries[next].start,
                      static_cast<std::uint16_t>((entries[next].end - entries[next].start) / ticks_per_unit),
                      entries[next].hz);
        live.fill(out, now);
    }
    return thread_cpu_seconds() - start;
}

// The WAV file's path, as a headless run writes it.
double wav_path(const std::vector<ToneEntry>& entries) {
    const auto path = temp_file("bench.wav");
    const double start = thread_cpu_seconds();
    {
        WavSpeaker wav(path.string(), 70);
        for (const ToneEntry& e : entries)
            wav.play(e.start, static_cast<std::uint16_t>((e.end - e.start) / ticks_per_unit), e.hz);
        wav.stop(entries.back().end);
    }
    const double cpu = thread_cpu_seconds() - start;
    std::filesystem::remove(path);
    return cpu;
}

// The device's callback as the game's SdlSpeaker has it, keeping what leaves for the device
// and noting when each probe tone's first sample leaves: when the block holding it goes back
// to SDL.
struct Probe {
    const RealClock* clock = nullptr;
    LiveSpeaker* live = nullptr;
    bool quiet = true;
    // Reserved: no allocation on SDL's thread.
    std::vector<RealClock::clock::time_point> left;
    std::vector<std::int16_t> stream;
};

void probe_callback(void* self, std::uint8_t* stream, int bytes) {
    auto& p = *static_cast<Probe*>(self);
    const std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(stream),
                                      static_cast<std::size_t>(bytes) / 2);
    p.live->fill(out, p.clock->tick_now());
    const bool loud =
        std::any_of(out.begin(), out.end(), [](std::int16_t s) { return std::abs(int{s}) > 1000; });
    if (p.quiet && loud && p.left.size() < p.left.capacity()) p.left.push_back(RealClock::clock::now());
    p.quiet = !loud;
    const std::size_t room = p.stream.capacity() - p.stream.size();
    p.stream.insert(p.stream.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(room, out.size())));
}

// Every core busy with work of its own, at the game's priority, while it lasts.
class Load {
public:
    Load() {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            threads_.emplace_back([this] {
                double x = 1;
                while (!done_.load(std::memory_order_relaxed))
                    for (int k = 0; k < 100000; ++k) x = x * 1.0000001 + 1e-9;
                sink_.store(x);
            });
    }
    ~Load() {
        done_ = true;
        for (auto& t : threads_) t.join();
    }
    std::size_t threads() const { return threads_.size(); }

private:
    std::atomic<bool> done_{false};
    std::atomic<double> sink_{0};
    std::vector<std::thread> threads_;
};

// The samples of a WAV file: whatever follows its data chunk's header.
std::vector<std::int16_t> wav_samples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t data = bytes.find("data");
    std::vector<std::int16_t> samples;
    if (data == std::string::npos) return samples;
    for (std::size_t i = data + 8; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8));
    return samples;
}

// The largest step between neighbouring samples.
int largest_step(const std::vector<std::int16_t>& s) {
    int most = 0;
    for (std::size_t i = 1; i < s.size(); ++i) most = std::max(most, std::abs(s[i] - s[i - 1]));
    return most;
}

std::size_t steps_beyond(const std::vector<std::int16_t>& s, int limit) {
    std::size_t n = 0;
    for (std::size_t i = 1; i < s.size(); ++i) n += std::abs(s[i] - s[i - 1]) > limit;
    return n;
}

// The share of the energy above 22 kHz, in dB: through a Kaiser-windowed sinc high-pass.
double energy_above_22k_db(const std::vector<std::int16_t>& s) {
    constexpr int half = 127;
    constexpr double cutoff = 22000.0 / sample_rate, beta = 8;
    const auto i0 = [](double x) {
        double term = 1, sum = 1;
        for (int k = 1; term > 1e-12 * sum; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    };
    std::vector<double> taps(2 * half + 1);
    for (int k = -half; k <= half; ++k) {
        const double x = 2 * cutoff * k;
        const double sinc = k == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double r = static_cast<double>(k) / half;
        taps[static_cast<std::size_t>(k + half)] = -2 * cutoff * sinc * i0(beta * std::sqrt(1 - r * r)) / i0(beta);
    }
    taps[half] += 1;
    double high = 0, all = 0;
    for (std::size_t n = 2 * half; n < s.size(); ++n) {
        double y = 0;
        for (std::size_t k = 0; k < taps.size(); ++k) y += taps[k] * s[n - k];
        high += y * y;
        all += static_cast<double>(s[n - half]) * s[n - half];
    }
    return all == 0 ? -999 : 10 * std::log10(std::max(high, 1e-30) / all);
}

// The device path in real time: the game's mix for `seconds`, then probe tones that start the
// moment they are queued, as a step's tick does. The same calls go to a WAV file.
void device_run(const SdlLibrary& sdl, double seconds, int probes, bool loaded) {
    if (sdl.init_subsystem(SDL_INIT_AUDIO) != 0) {
        std::printf("  no audio device: %s\n", sdl.get_error());
        return;
    }
    const auto wav_path = temp_file("bench-device.wav");
    std::optional<Load> load;
    if (loaded) load.emplace();
    RealClock clock;
    LiveSpeaker live(70, block);
    WavSpeaker wav(wav_path.string(), 70);
    Probe probe{&clock, &live, true, {}, {}};
    probe.left.reserve(100000);  // the mix's loud blocks come first
    probe.stream.reserve(static_cast<std::size_t>((seconds + 1 + probes * 0.2) * sample_rate));
    SDL_AudioSpec want = game_stream_spec(static_cast<Uint16>(block), probe_callback, &probe), have{};
    const SDL_AudioDeviceID device = sdl.open_audio_device(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::printf("  no audio device: %s\n", sdl.get_error());
        sdl.quit_subsystem(SDL_INIT_AUDIO);
        return;
    }
    sdl.pause_audio_device(device, 0);
    const auto opened = std::chrono::steady_clock::now();
    const std::string driver = sdl.get_current_audio_driver();
    const auto both = [&](Tick at, std::uint16_t units, std::uint16_t hz) {
        live.play(at, units, hz);
        wav.play(at, units, hz);
    };
    // The mix queued as the game's background music is: each entry once its tick is reached.
    const Tick begin = clock.tick_now() + ticks_per_second / 10;
    for (const ToneEntry& e : sound(seconds, -1)) {
        std::this_thread::sleep_until(clock.wall_time(begin + e.start));
        both(begin + e.start, static_cast<std::uint16_t>((e.end - e.start) / ticks_per_unit), e.hz);
    }
    std::vector<RealClock::clock::time_point> started;
    for (int i = 0; i < probes; ++i) {
        const Tick at = clock.tick_now() + ticks_per_second / 10 + static_cast<Tick>(i % 7) * 997;
        std::this_thread::sleep_until(clock.wall_time(at));
        both(at, 30, 1000);
        started.push_back(clock.wall_time(at));
    }
    const Tick end = clock.tick_now() + ticks_per_second / 10;
    std::this_thread::sleep_until(clock.wall_time(end));
    live.end(end);
    wav.finish(end);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!live.ended() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sdl.close_audio_device(device);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    sdl.quit_subsystem(SDL_INIT_AUDIO);
    load.reset();

    std::printf("  SDL driver %s, blocks of %d samples%s\n", driver.c_str(), have.samples,
                loaded ? (", every core busy (" + std::to_string(std::thread::hardware_concurrency()) +
                          " threads of load)").c_str()
                       : "");
    const StreamRecord& r = live.record();
    const double sent = static_cast<double>(probe.stream.size()) / sample_rate;
    std::printf("  %.1f s sent in %.1f s (the device's pace %+.1f%%); rate %+.3f%% to %+.3f%%\n", sent, wall,
                (sent / wall - 1) * 100, (r.lowest_rate - 1) * 100, (r.highest_rate - 1) * 100);
    std::printf("  %d skips in silences, %d waits in silences, %d crossfaded skips after stalls,\n"
                "  %d holds for want of timeline, %d late calls\n",
                r.silent_skips, r.silent_waits, r.skips, r.holds, r.late_calls);
    const auto reference = wav_samples(wav_path.string());
    std::filesystem::remove(wav_path);
    const int edge = largest_step(reference);
    std::printf("  largest sample step: device %d, WAV %d (the wave's own edge); %zu device steps beyond it\n",
                largest_step(probe.stream), edge, steps_beyond(probe.stream, edge));
    std::printf("  energy above 22 kHz: device %.1f dB, WAV %.1f dB of the whole\n",
                energy_above_22k_db(probe.stream), energy_above_22k_db(reference));

    // Each probe's first sample is the first to leave within 90 ms of its start; a device
    // that stalls longer skips it, as the game's clock wants.
    std::vector<double> ms;
    for (const auto& start : started) {
        const auto left =
            std::find_if(probe.left.begin(), probe.left.end(), [&](const auto& t) { return t >= start; });
        const double after =
            left == probe.left.end() ? 1e9 : std::chrono::duration<double, std::milli>(*left - start).count();
        if (after < 90) ms.push_back(after);
    }
    std::sort(ms.begin(), ms.end());
    const double to_ms = 1000.0 / sample_rate;
    std::printf("  latency, entry's tick to its first sample leaving: by the buffer sizes %.1f to %.1f ms\n",
                static_cast<double>(live.latency() - block) * to_ms, static_cast<double>(live.latency()) * to_ms);
    if (ms.empty()) {
        std::printf("  measured: no probe came through\n");
        return;
    }
    std::printf("  measured over %zu of %zu probes: min %.1f ms, median %.1f ms, max %.1f ms (goal 40)\n",
                ms.size(), started.size(), ms.front(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const double seconds = quick ? 5 : 60;

    std::printf("Rendering, %g s of sound in blocks of %lld samples (48 kHz):\n", seconds,
                static_cast<long long>(block));
    struct Kind {
        const char* name;
        int hz;
    };
    for (const Kind k : {Kind{"silence", 0},
                         {"37 Hz", 37},
                         {"440 Hz", 440},
                         {"3800 Hz", 3800},
                         {"7902 Hz", 7902},
                         {"65535 Hz (above Nyquist)", 65535},
                         {"the game's mix", -1}})
        report(k.name, device_path(sound(seconds, k.hz), seconds), seconds);
    std::printf("WAV file, the same mix:\n");
    report("the game's mix", wav_path(sound(seconds, -1)), seconds);

    std::string why_not;
    const SdlLibrary* sdl = load_sdl(sdl_library_name, why_not);
    if (sdl == nullptr) {
        std::printf("The device: %s\n", why_not.c_str());
        return 0;
    }
    std::printf("The device, as the game drives it (SDL_AUDIODRIVER, else SDL's dummy driver):\n");
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    device_run(*sdl, quick ? 1 : 5, quick ? 5 : 40, false);
    const auto raw = temp_file("bench-disk.raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    std::printf("SDL's disk driver, which keeps no time of its own, on a loaded machine:\n");
    device_run(*sdl, quick ? 2 : 20, quick ? 5 : 40, true);
    std::filesystem::remove(raw);
    return 0;
}

// What the speaker costs: the rendering time per second of sound, on the device's path and
// the WAV file's, and the latency from an entry's start on the timeline to its first sample
// leaving for the device (through SDL's audio thread; SDL's dummy driver unless
// SDL_AUDIODRIVER names another).
//
//   speaker_bench [--quick]
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/real_clock.h"
#include "platform/live/live_speaker.h"
#include "platform/wav/wav_writer.h"

namespace {

using namespace zumi;

constexpr std::int64_t block = 480;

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
    const auto path = std::filesystem::temp_directory_path() / "zumidox-bench.wav";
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

// The device's callback as the game's SdlSpeaker has it, noting when each probe tone's first
// sample leaves: when the block holding it goes back to SDL.
struct Probe {
    const RealClock* clock = nullptr;
    LiveSpeaker* live = nullptr;
    bool quiet = true;
    std::vector<RealClock::clock::time_point> left;  // reserved: no allocation on SDL's thread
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
}

void latency(int probes) {
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::printf("Latency: no audio device: %s\n", SDL_GetError());
        return;
    }
    RealClock clock;
    LiveSpeaker live(70, block);
    Probe probe{&clock, &live, true, {}};
    probe.left.reserve(static_cast<std::size_t>(probes));
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(sample_rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(block);
    want.callback = probe_callback;
    want.userdata = &probe;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::printf("Latency: no audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device, 0);
    const std::string driver = SDL_GetCurrentAudioDriver();
    std::vector<RealClock::clock::time_point> started;
    for (int i = 0; i < probes; ++i) {
        // A tone that starts the moment it is queued, as a step's tick does.
        const Tick at = clock.tick_now() + ticks_per_second / 10 + static_cast<Tick>(i % 7) * 997;
        std::this_thread::sleep_until(clock.wall_time(at));
        live.play(at, 30, 1000);
        started.push_back(clock.wall_time(at));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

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
    std::printf(
        "Latency, entry start on the timeline to its first sample leaving for the device\n"
        "(SDL driver %s, blocks of %d samples):\n",
        driver.c_str(), have.samples);
    std::printf("  by the buffer sizes: %.1f to %.1f ms (latency %lld samples, less up to a block)\n",
                static_cast<double>(live.latency() - block) * to_ms,
                static_cast<double>(live.latency()) * to_ms, static_cast<long long>(live.latency()));
    if (ms.empty()) {
        std::printf("  measured: no probe came through\n");
        return;
    }
    std::printf("  measured over %zu of %zu probes: min %.1f ms, median %.1f ms, max %.1f ms\n", ms.size(),
                started.size(), ms.front(), ms[ms.size() / 2], ms.back());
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
    latency(quick ? 5 : 40);
    return 0;
}

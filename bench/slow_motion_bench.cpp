// SPDX-License-Identifier: MIT
// The corpus's won game replayed at half speed through SDL's disk driver, from its first tune
// on, against the WAV of the same calls at the game's own speed: where each sound of the
// stream starts on the wall clock against where its tick falls at half speed, its pitch, and
// its length. The disk driver runs a few per cent slow, and the stream keeps to the wall clock
// by shortening its rests: so a sound's start is judged on the wall clock (when the block
// holding it left for the device, as SDL's thread takes it), its pitch and length in the
// stream's own samples.
//
//   slow_motion_bench [--quick]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/real_clock.h"
#include "platform/sound/live_speaker.h"
#include "platform/sound/sdl_library.h"
#include "platform/sound/speaker_devices.h"
#include "platform/sound/wav_writer.h"
#include "tests/platform/speakers/game_run.h"
#include "tests/platform/speakers/square_signal.h"

namespace {

using namespace zumi;
using wall_clock = RealClock::clock;

constexpr std::int64_t block = 480;
constexpr int volume = 70;
constexpr double speed = 0.5;
// A rest: this long or more between two sounds of the WAV, in seconds.
constexpr double rest = 0.005;

// SDL's thread: the stream, and when each block of it left for the device. Reserved: no
// allocation on SDL's thread.
struct Capture {
    const RealClock* clock = nullptr;
    LiveSpeaker* live = nullptr;
    std::vector<std::int16_t> stream;
    struct Left {
        std::size_t first;  // the block's first sample in the stream
        wall_clock::time_point at;
    };
    std::vector<Left> blocks;
};

void capture(void* self, std::uint8_t* bytes, int size) {
    auto& c = *static_cast<Capture*>(self);
    const std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(bytes), static_cast<std::size_t>(size) / 2);
    c.live->fill(out, c.clock->tick_now());
    if (c.stream.size() + out.size() > c.stream.capacity() || c.blocks.size() == c.blocks.capacity()) return;
    c.blocks.push_back({c.stream.size(), wall_clock::now()});
    c.stream.insert(c.stream.end(), out.begin(), out.end());
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const double seconds = quick ? 6 : 40;  // of the game, from its first sound

    std::ifstream in(ZUMIDOX_CORPUS "/won-medium-colour.script");
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SilentSpeaker nothing;
    const testing::GameRun run = testing::run_game(script, nothing);
    if (run.played.empty()) {
        std::printf("the won game plays no sound\n");
        return 1;
    }
    const Tick first = run.played.front().start;
    const auto span = first + static_cast<Tick>(seconds * ticks_per_second);

    std::string why_not;
    const SdlLibrary* sdl = load_sdl(sdl_library_name, why_not);
    if (sdl == nullptr) {
        std::printf("no audio device: %s\n", why_not.c_str());
        return 0;
    }
    // Of this run's own: other builds' benches may run at the same time.
    const std::string run_name = "zumidox-" + std::to_string(::getpid()) + "-slow-motion";
    const auto temp = std::filesystem::temp_directory_path();
    const std::string raw = (temp / (run_name + ".raw")).string(), wav = (temp / (run_name + ".wav")).string();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    if (sdl->init_subsystem(SDL_INIT_AUDIO) != 0) {
        std::printf("no audio device: %s\n", sdl->get_error());
        return 0;
    }

    RealClock clock;
    clock.set_rate(speed);
    LiveSpeaker live(volume, block);
    live.set_speed(clock.tick_now(), speed);
    WavSpeaker file(wav, volume);
    Capture cap{&clock, &live, {}, {}};
    const auto most = static_cast<std::size_t>((seconds / speed + 2) * 1.1 * sample_rate);
    cap.stream.reserve(most);
    cap.blocks.reserve(most / 64);
    SDL_AudioSpec want = game_stream_spec(static_cast<Uint16>(block), capture, &cap), have{};
    const SDL_AudioDeviceID device = sdl->open_audio_device(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::printf("no audio device: %s\n", sdl->get_error());
        return 0;
    }
    sdl->pause_audio_device(device, 0);
    const auto opened = wall_clock::now();

    // The calls as a replay makes them: each a moment before its tick, the first sound a
    // fifth of a second of the game after the device opened.
    const Tick lead = clock.tick_now() + ticks_per_second / 5;
    const Tick end = testing::make_calls_again(
        run, first, span, lead, [&](Tick t) { std::this_thread::sleep_until(clock.wall_time(t)); }, {&live, &file});
    std::this_thread::sleep_until(clock.wall_time(end));
    live.end(end);
    file.finish(end);
    const auto give_up = wall_clock::now() + std::chrono::milliseconds(500);
    while (!live.ended() && wall_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sdl->close_audio_device(device);
    const double wall = std::chrono::duration<double>(wall_clock::now() - opened).count();
    sdl->quit_subsystem(SDL_INIT_AUDIO);
    std::filesystem::remove(raw);
    const auto reference = testing::read_wav(wav).samples;
    std::filesystem::remove(wav);

    const StreamRecord& record = live.record();
    const double sent = static_cast<double>(cap.stream.size()) / sample_rate;
    std::printf("The won game's first %g s at half speed, through SDL's disk driver (blocks of %d):\n", seconds,
                have.samples);
    std::printf("  %.1f s sent in %.1f s (the driver's pace %+.1f%%); %d skips and %d waits in silences,\n"
                "  %d crossfaded skips after stalls, %d holds, %d late calls\n",
                sent, wall, (sent / wall - 1) * 100, record.silent_skips, record.silent_waits, record.skips,
                record.holds, record.late_calls);

    // When a sample of the stream left, and when a sample of the WAV is due on the wall clock
    // at half speed; in seconds from the first block.
    const wall_clock::time_point origin = cap.blocks.front().at;
    const auto left_at = [&](double n) {
        const auto b = std::upper_bound(cap.blocks.begin(), cap.blocks.end(), n,
                                        [](double v, const Capture::Left& l) { return v < static_cast<double>(l.first); });
        const Capture::Left& l = *std::prev(b);
        return std::chrono::duration<double>(l.at - origin).count() + (n - static_cast<double>(l.first)) / sample_rate;
    };
    const auto due_at = [&](double wav_sample) {
        const auto tick = static_cast<Tick>(std::llround(wav_sample * ticks_per_second / sample_rate));
        return std::chrono::duration<double>(clock.wall_time(tick) - origin).count();
    };
    const auto want_sounds = testing::sounds_of(reference, square_amplitude(volume));
    const auto got_sounds = testing::sounds_of(cap.stream, square_amplitude(volume));
    const double latency = static_cast<double>(live.latency()) / sample_rate;

    // Each sound of the WAV, and the stream's of the same pitch (within a quarter tone) that
    // starts nearest to where it is due, within a few hundredths of a second.
    std::vector<double> offsets, cents, lengths, rests_taken, starts;
    std::size_t matched = 0;
    const testing::Sound* last_want = nullptr;
    const testing::Sound* last_got = nullptr;
    std::size_t after_rests = 0;
    for (std::size_t i = 1; i < want_sounds.size(); ++i) {
        // A low square sags under the loudness between its flips: only a rest is judged.
        const testing::Sound& w = want_sounds[i];
        if (w.start - want_sounds[i - 1].end < rest * sample_rate) continue;
        ++after_rests;
        const double due = due_at(w.start) + latency;
        const testing::Sound* found = nullptr;
        for (const testing::Sound& g : got_sounds) {
            const double off = std::abs(left_at(g.start) - due);
            if (off < 0.04 && std::abs(std::log2(g.half / w.half)) < 1.0 / 24 &&
                (found == nullptr || off < std::abs(left_at(found->start) - due)))
                found = &g;
        }
        if (found == nullptr) continue;
        const testing::Sound& g = *found;
        ++matched;
        offsets.push_back(left_at(g.start) - due_at(w.start));
        starts.push_back(w.start);
        cents.push_back(std::abs(1200 * std::log2(g.half / w.half)));
        lengths.push_back(std::abs((g.end - g.start) - (w.end - w.start) / speed) * 1000 / sample_rate);
        if (last_want != nullptr && last_got != nullptr)
            rests_taken.push_back(((w.start - last_want->end) / speed - (g.start - last_got->end)) * 1000 / sample_rate);
        last_want = &w;
        last_got = &g;
    }
    if (offsets.empty()) {
        std::printf("  no sound of the stream matches the WAV's\n");
        return 1;
    }
    const double centre = percentile(offsets, 0.5);
    std::vector<double> off;
    for (const double o : offsets) off.push_back(std::abs(o - centre) * 1000);
    const auto within = [](const std::vector<double>& v, double limit) {
        return std::count_if(v.begin(), v.end(), [&](double x) { return x <= limit; });
    };
    std::printf("  %zu of the WAV's %zu sounds after a rest (of %g ms or more) found in the stream\n", matched,
                after_rests, rest * 1000);
    std::printf("  starts on the wall clock: %.1f ms after their ticks at half speed (the latency: %.1f ms);\n"
                "  off that by median %.2f ms, 95%% within %.2f ms, at most %.2f ms; %td of %zu within 2 ms\n",
                centre * 1000, latency * 1000, percentile(off, 0.5), percentile(off, 0.95), percentile(off, 1),
                within(off, 2), off.size());
    const auto worst = static_cast<std::size_t>(std::max_element(off.begin(), off.end()) - off.begin());
    // A WAV's sample n is the game's tick n (in ticks) moved by the lead.
    std::printf("  the latest %.2f ms off, %.2f s into the game\n", off[worst],
                starts[worst] / sample_rate + (static_cast<double>(first) - static_cast<double>(lead)) / ticks_per_second);
    std::printf("  pitch: median %.2f cents, at most %.2f (goal 1); lengths twice the WAV's within %.2f ms\n",
                percentile(cents, 0.5), percentile(cents, 1), percentile(lengths, 1));
    double taken = 0;
    for (const double r : rests_taken) taken += r;
    std::printf("  rests: %.0f ms taken up in all, at most %.2f ms in one, none longer than twice the WAV's"
                " by more than %.2f ms\n",
                taken, percentile(rests_taken, 1), std::max(0.0, -percentile(rests_taken, 0)));
    return 0;
}

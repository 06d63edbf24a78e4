// The real device path, through SDL's own file driver: what leaves for the device against
// the WAV of the same calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/real_clock.h"
#include "platform/terminal/speaker_devices.h"
#include "game/sound/square_synth.h"
#include "tests/game/sound/square_signal.h"

namespace zumi {
namespace {

constexpr Tick units(Tick n) { return n * ticks_per_unit; }

std::size_t first_sound(const std::vector<std::int16_t>& s) {
    return static_cast<std::size_t>(std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; }) -
                                    s.begin());
}

// The calls come as the terminal game makes them: each once the wall clock reaches its tick.
TEST(SdlSpeaker, FileDriverCarriesTheSamplesOfTheWav) {
    const auto raw = testing::temp_path("device.raw"), wav = testing::temp_path("device.wav");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    RealClock clock;
    auto speakers = open_speakers({.device = true, .volume = 70, .wav = wav, .clock = &clock});
    ASSERT_EQ(speakers->silence_reason(), "");
    Speaker& speaker = speakers->speaker();
    const auto reach = [&](Tick t) { std::this_thread::sleep_until(clock.wall_time(t)); };

    Tick t = ticks_per_second / 5;
    reach(t);
    struct Note {
        std::uint16_t units, hz;
    };
    for (const Note n : {Note{106, 659},
                         {15, 0},
                         {106, 784},
                         {15, 0},
                         {6, 3800},
                         {6, 3800},
                         {3, 150},
                         {50, 7902},
                         {20, 0},
                         {200, 440}}) {
        speaker.play(t, n.units, n.hz);
        t += units(n.units);
    }
    for (int k = 0; k < 5; ++k) {
        const Tick at = t + static_cast<Tick>(k + 1) * ticks_per_second / 10;
        reach(at);
        speaker.play(at, 6, 3800);
        speaker.play(at + units(6), 3, 150);
    }
    const Tick tune = t + ticks_per_second * 7 / 10, cut = tune + units(200) + 77;
    reach(tune);
    speaker.play(tune, 500, 523);
    reach(cut);
    speaker.stop(cut);
    const Tick end = cut + ticks_per_second / 10;
    reach(end);
    speaker.stop(end);
    speakers.reset();

    const auto reference = testing::read_wav(wav).samples;
    const auto device = testing::read_raw(raw);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(samples_before(end)));
    const std::size_t from = first_sound(reference);
    ASSERT_LT(from, reference.size());
    ASSERT_LT(first_sound(device), device.size());
    const std::span<const std::int16_t> heard(reference.begin() + static_cast<std::ptrdiff_t>(from),
                                              reference.end());
    const auto a = testing::align(device, heard, static_cast<std::ptrdiff_t>(first_sound(device)));
    EXPECT_GE(a.matched + a.mismatched + a.slips, heard.size());  // the device was handed it all
    EXPECT_LE(a.mismatched, heard.size() / 1000);
    EXPECT_LE(a.slips, heard.size() * 3 / 100);  // the file driver runs about 2% slow
}

std::string stderr_of(const std::function<void()>& run) {
    const auto path = testing::temp_path("stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SDL's file driver announces itself in SDL's log; ALSA's library, on a machine without a
// sound card, writes a dozen lines to stderr. Neither may reach the game's screen.
TEST(SdlSpeaker, AudioSystemsOwnMessagesStayOffTheScreen) {
    ::setenv("SDL_DISKAUDIOFILE", testing::temp_path("quiet.raw").c_str(), 1);
    for (const char* driver : {"disk", "alsa"}) {
        SCOPED_TRACE(driver);
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        RealClock clock;
        EXPECT_EQ(stderr_of([&] {
                      auto speakers =
                          open_speakers({.device = true, .volume = 70, .wav = "", .clock = &clock});
                      speakers->speaker().play(clock.tick_now(), 20, 440);
                  }),
                  "");
    }
}

}  // namespace
}  // namespace zumi

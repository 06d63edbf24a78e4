#include "platform/wav/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/terminal/speaker_devices.h"
#include "tests/game/sound/square_signal.h"

namespace zumi {
namespace {

using testing::read_wav;
using testing::temp_path;

constexpr Tick units(Tick n) { return n * ticks_per_unit; }

TEST(WavSpeaker, FileIsSixteenBitMono48kAndEndsAtTheLastTickPlayedOrStopped) {
    struct Case {
        const char* what;
        std::function<void(Speaker&)> calls;
        Tick end;
    };
    const std::vector<Case> cases{
        {"nothing", [](Speaker&) {}, 0},
        {"a tone, then nothing", [](Speaker& s) { s.play(5, 10, 440); }, 5 + units(10)},
        {"a stop after a quiet while",
         [](Speaker& s) {
             s.play(1000, 100, 440);
             s.stop(1000 + units(300));
         },
         1000 + units(300)},
        {"a stop that cuts a tune short",
         [](Speaker& s) {
             s.play(0, 200, 440);
             s.play(units(200), 200, 0);
             s.stop(units(50) + 7);
         },
         units(50) + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = temp_path("end.wav");
        {
            WavSpeaker speaker(path, 70);
            c.calls(speaker);
        }
        const auto wav = read_wav(path);
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.rate, 48000u);
        EXPECT_EQ(wav.byte_rate, 96000u);
        EXPECT_EQ(wav.samples.size(), static_cast<std::size_t>(samples_before(c.end)));
        EXPECT_EQ(wav.data_size, 2 * wav.samples.size());
        EXPECT_EQ(wav.riff_size, 36 + wav.data_size);
        EXPECT_EQ(wav.file_size, 44 + wav.data_size);
    }
}

// The file is written as the game goes, yet a stop may still undo entries queued ahead: what
// ends up in it is the square of the entries as they finally stood.
TEST(WavSpeaker, SamplesAreTheEntriesAsTheyFinallyStood) {
    const auto path = temp_path("final.wav");
    ToneTrack final_entries(16, ToneTrack::Room::grows);
    {
        WavSpeaker speaker(path, 70);
        // A tune queued at once, cut in its third entry.
        Tick t = 2000;
        const std::uint16_t tune[] = {659, 0, 784, 0, 880};
        for (const std::uint16_t hz : tune) {
            speaker.play(t, 106, hz);
            t += units(106);
        }
        const Tick cut = 2000 + units(250);
        speaker.stop(cut);
        final_entries.play(2000, 2000 + units(106), 659);
        final_entries.play(2000 + units(106), 2000 + units(212), 0);
        final_entries.play(2000 + units(212), cut, 784);
        // A while later, ticks after a gap, one of them cut where it starts.
        for (Tick at = cut + units(500); at < cut + units(3000); at += units(400)) {
            speaker.play(at, 6, 3800);
            speaker.play(at + units(6), 3, 150);
            final_entries.play(at, at + units(6), 3800);
            final_entries.play(at + units(6), at + units(9), 150);
        }
        speaker.play(cut + units(3000), 50, 440);
        speaker.stop(cut + units(3000));
        speaker.play(cut + units(3000), 20, 523);
        final_entries.play(cut + units(3000), cut + units(3020), 523);
    }
    const auto wav = read_wav(path);
    std::vector<std::int16_t> expected(wav.samples.size());
    final_entries.render(0, expected, square_amplitude(70));
    EXPECT_EQ(wav.samples, expected);
}

TEST(WavSpeaker, FileReadsWhileTheGameStillRuns) {
    const auto path = temp_path("running.wav");
    auto speaker = std::make_unique<WavSpeaker>(path, 70);
    for (Tick at = 0; at < 3 * ticks_per_second; at += units(300)) speaker->play(at, 100, 440);
    const auto running = read_wav(path);
    EXPECT_GE(running.samples.size(), static_cast<std::size_t>(sample_rate));
    EXPECT_EQ(running.riff_size, 36 + running.data_size);
    EXPECT_GE(running.file_size, 44 + running.data_size);
    speaker.reset();
    const auto done = read_wav(path);
    ASSERT_GT(done.samples.size(), running.samples.size());
    EXPECT_TRUE(std::equal(running.samples.begin(), running.samples.end(), done.samples.begin()));
}

TEST(WavSpeaker, VolumeScalesTheSquare) {
    for (const int volume : {0, 30, 70, 100}) {
        SCOPED_TRACE(volume);
        const auto path = temp_path("volume.wav");
        {
            WavSpeaker speaker(path, volume);
            speaker.play(0, 300, 440);
        }
        const auto wav = read_wav(path);
        int peak = 0;
        for (const std::int16_t s : wav.samples) peak = std::max(peak, std::abs(int{s}));
        const float level = 20000.0f * static_cast<float>(volume) / 100;
        EXPECT_GE(static_cast<float>(peak), level);
        EXPECT_LE(static_cast<float>(peak), 1.2f * level);  // a flip overshoots by 9% of its two levels
    }
}

TEST(WavSpeaker, FileThatCannotBeCreatedIsRefusedWithTheReason) {
    const auto dir = temp_path("a-directory");
    std::filesystem::create_directories(dir);
    struct Case {
        std::string path, message;
    };
    for (const Case& c :
         {Case{"/nonexistent-dir/x.wav", "cannot write /nonexistent-dir/x.wav: No such file or directory"},
          Case{dir, "cannot write " + dir + ": Is a directory"}}) {
        try {
            open_speakers({.device = false, .volume = 70, .wav = c.path});
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const SpeakerError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace zumi

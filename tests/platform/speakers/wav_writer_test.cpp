// SPDX-License-Identifier: MIT
#include "platform/sound/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sound/speaker_devices.h"
#include "tests/platform/speakers/square_signal.h"

namespace zumi {
namespace {

using testing::read_wav;
using testing::temp_path;

constexpr Tick units(Tick n) { return n * ticks_per_unit; }

// What a file of these entries should hold: the square through the DC blocker, faded out
// before `end`, up to the last edge's reach after it.
std::vector<std::int16_t> heard(ToneTrack& track, Tick end, float amplitude) {
    const std::int64_t fade_end = samples_before(end);
    std::vector<float> levels(static_cast<std::size_t>(fade_end + edge_reach));
    track.render(0, levels);
    DcBlocker cone;
    std::vector<std::int16_t> out;
    for (std::size_t n = 0; n < levels.size(); ++n) {
        const double left = static_cast<double>(fade_end - static_cast<std::int64_t>(n));
        out.push_back(pcm_sample(cone.pass(levels[n]) * amplitude * fade_in_gain(left / fade_samples)));
    }
    return out;
}

TEST(WavSpeaker, FileIsSixteenBitMono48kAndEndsWithTheReachOfTheLastEdge) {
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
        EXPECT_EQ(wav.samples.size(), static_cast<std::size_t>(samples_before(c.end) + edge_reach));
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
    const Tick cut = 2000 + units(250);
    {
        WavSpeaker speaker(path, 70);
        // A tune queued at once, cut in its third entry.
        Tick t = 2000;
        const std::uint16_t tune[] = {659, 0, 784, 0, 880};
        for (const std::uint16_t hz : tune) {
            speaker.play(t, 106, hz);
            t += units(106);
        }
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
    EXPECT_EQ(read_wav(path).samples, heard(final_entries, cut + units(3020), square_amplitude(70)));
}

// However the program ends, the file runs to that tick: sound still planned is cut there,
// fading out over the moments before, and the final edge's tail follows, so the file ends in
// silence. An end long after the last sound (Ctrl-\ in a quiet moment) still counts.
TEST(WavSpeaker, FileRunsToTheProgramsEndAndFadesOutBeforeIt) {
    struct Case {
        const char* what;
        Tick end;
    };
    const Tick tune_end = 1000 + units(600);
    for (const Case c : {Case{"in the middle of a tone", 1000 + units(150) + 333},
                         {"as a tone ends", 1000 + units(200)},
                         {"a second after the last sound", tune_end + ticks_per_second}}) {
        SCOPED_TRACE(c.what);
        const auto path = temp_path("tail.wav");
        ToneTrack expected(8, ToneTrack::Room::grows);
        {
            WavSpeaker speaker(path, 100);
            for (Tick t = 1000; t < tune_end; t += units(200)) {
                speaker.play(t, 200, t == 1000 ? 440 : 37);
                expected.play(t, std::min(t + units(200), c.end), t == 1000 ? 440 : 37);
            }
            EXPECT_EQ(speaker.finish(c.end), "");
            speaker.play(c.end, 100, 880);  // too late: the file is closed
        }
        const auto wav = read_wav(path).samples;
        ASSERT_EQ(wav.size(), static_cast<std::size_t>(samples_before(c.end) + edge_reach));
        EXPECT_EQ(wav, heard(expected, c.end, square_amplitude(100)));
        const std::span<const std::int16_t> tail(wav.end() - edge_reach, wav.end());
        EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](std::int16_t v) { return v == 0; }));
        // The fade is no harder than the square's own edges.
        EXPECT_LE(testing::largest_step(std::span(wav).last(static_cast<std::size_t>(2 * fade_samples))),
                  testing::largest_step(wav));
    }
}

// A tone starts at +1 and would leave its mean behind; through the DC blocker, the samples
// come back to 0 soon after, and the whole file's mean is 0.
TEST(WavSpeaker, ShortTonesLeaveNoOffsetBehind) {
    for (const std::uint16_t hz : {std::uint16_t{3800}, std::uint16_t{440}, std::uint16_t{150}}) {
        SCOPED_TRACE(hz);
        const auto path = temp_path("dc.wav");
        {
            WavSpeaker speaker(path, 100);
            speaker.play(0, 6, hz);  // 10 ms, a step's tick
            speaker.stop(ticks_per_second / 2);
        }
        const auto wav = read_wav(path).samples;
        double sum = 0;
        for (const std::int16_t v : wav) sum += v;
        EXPECT_LT(std::abs(sum / static_cast<double>(wav.size())), 1.0);
        // A quarter of a second after the tone, the cone has settled.
        const auto settled = std::span(wav).subspan(static_cast<std::size_t>(sample_rate / 4 + 480));
        EXPECT_TRUE(std::all_of(settled.begin(), settled.end(), [](std::int16_t v) { return std::abs(v) <= 40; }));
    }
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

// The loudness scale is the ear's: the tone's fundamental, in dB against volume 100.
TEST(WavSpeaker, VolumeIsOnAScaleOfDecibels) {
    const auto fundamental = [](int volume) {
        const auto path = temp_path("volume.wav");
        {
            WavSpeaker speaker(path, volume);
            speaker.play(0, 300, 440);
        }
        const auto wav = read_wav(path).samples;
        return testing::amplitude_at(std::span(wav).subspan(4800, 9600), 1193180.0 / timer_divisor(440));
    };
    const double loudest = fundamental(100);
    EXPECT_NEAR(loudest, 4 / std::numbers::pi * 20000, 200);
    struct Case {
        int volume;
        double db;
    };
    for (const Case c : {Case{70, -12.1}, {50, -20.2}, {10, -36.4}, {1, -40.0}}) {
        SCOPED_TRACE(c.volume);
        EXPECT_NEAR(20 * std::log10(fundamental(c.volume) / loudest), c.db, 0.1);
    }
    EXPECT_EQ(fundamental(0), 0.0);
}

TEST(WavSpeaker, FileThatCannotBeCreatedIsRefusedWithTheReason) {
    const auto dir = temp_path("a-directory");
    std::filesystem::create_directories(dir);
    struct Case {
        std::string path, message;
    };
    for (const Case& c :
         {Case{"/nonexistent-dir/x.wav", "cannot create /nonexistent-dir/x.wav: No such file or directory"},
          Case{"/nonexistent-dir/e\x1b" "c.wav", "cannot create /nonexistent-dir/e\\x1bc.wav: No such file or directory"},
          Case{dir, "cannot create " + dir + ": Is a directory"}}) {
        try {
            open_speakers({.device = false, .volume = 70, .wav = c.path});
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const SpeakerError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(WavFile, StopsWholeAtWhatItCanHold) {
    const auto path = temp_path("capacity.wav");
    const std::vector<std::int16_t> block(600, 100);
    {
        WavFile file(path, 1000);
        file.append(block);
        EXPECT_EQ(file.error(), "");
        file.append(block);
        file.append(block);
        EXPECT_EQ(file.samples(), 1000);
        EXPECT_NE(file.error().find(" is full (4 GiB"), std::string::npos) << file.error();
    }
    const auto wav = read_wav(path);
    EXPECT_EQ(wav.samples.size(), 1000u);
    EXPECT_EQ(wav.file_size, 44 + 2000u);
}

}  // namespace
}  // namespace zumi

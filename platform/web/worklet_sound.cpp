// SPDX-License-Identifier: MIT
// The page's sound device: the live speaker on its own, for the page's AudioWorklet. The
// worklet hands it the entries the game queues and asks it for every block by a clock of its
// own, so a page too busy to answer cannot starve the sound.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/sound/live_speaker.h"

namespace {

// The samples an AudioWorklet renders at a time.
constexpr std::int64_t quantum = 128;

std::unique_ptr<zumi::LiveSpeaker> speaker;
std::array<std::int16_t, quantum> block{};

zumi::Tick tick(double t) { return static_cast<zumi::Tick>(t); }

}  // namespace

// A tick travels as a double: exact far beyond any game's length.
extern "C" {

// A new game: a new stream, at full loudness (the worklet sets the player's).
__attribute__((export_name("sound_reset"))) void sound_reset() {
    speaker = std::make_unique<zumi::LiveSpeaker>(100, quantum);
    speaker->prepare();
}

__attribute__((export_name("sound_play"))) void sound_play(double start, int units, int hz) {
    speaker->play(tick(start), static_cast<std::uint16_t>(units), static_cast<std::uint16_t>(hz));
}

__attribute__((export_name("sound_stop"))) void sound_stop(double at) { speaker->stop(tick(at)); }

__attribute__((export_name("sound_end"))) void sound_end(double at) { speaker->end(tick(at)); }

// A replay watched faster or slower, from tick `at` on.
__attribute__((export_name("sound_set_speed"))) void sound_set_speed(double at, double speed) {
    speaker->set_speed(tick(at), speed);
}

// A replay jumps: the sound fades out now, and sounds again from the tick it lands at.
__attribute__((export_name("sound_leave"))) void sound_leave() { speaker->leave(); }

__attribute__((export_name("sound_land"))) void sound_land(double at) { speaker->land(tick(at)); }

// The next block, for a clock that stands at tick `now`.
__attribute__((export_name("sound_fill"))) const std::int16_t* sound_fill(double now) {
    speaker->fill(std::span(block), tick(now));
    return block.data();
}

// How far the stream runs behind the clock, in samples.
__attribute__((export_name("sound_latency"))) double sound_latency() {
    return static_cast<double>(speaker->latency());
}

}  // extern "C"

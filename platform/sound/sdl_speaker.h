// SPDX-License-Identifier: MIT
#pragma once
// The sound device, through SDL2's audio alone: SDL's audio thread asks a LiveSpeaker for its
// blocks, placed by the game's real-time clock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/live_speaker.h"
#include "ground/speaker.h"

namespace zumi {

class RealClock;
struct SdlLibrary;

class SdlSpeaker final : public Speaker {
public:
    // Null, with why_not set ("no audio device: ..."), when no device can be had: SDL2 (the
    // library of that name) cannot be loaded, or it finds no device. Whatever the audio
    // system says on the way is kept off the screen.
    static std::unique_ptr<SdlSpeaker> open(const RealClock& clock, int volume, const std::string& library,
                                            std::string& why_not);
    // Finishes now, unless finished before, and closes the device.
    ~SdlSpeaker() override;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void play(Tick start, std::uint16_t units, std::uint16_t hz) override { live_.play(start, units, hz); }
    void stop(Tick at) override { live_.stop(at); }
    // The program ends at `at`: the sound up to it leaves, fading out at the end (a moment at
    // most).
    void finish(Tick at);

    // The player's mute: the device plays silence while it holds; the game's sound goes on.
    void set_muted(bool muted) { muted_.store(muted); }
    bool muted() const { return muted_.load(); }

    // How far, in samples, the stream runs behind the clock (see LiveSpeaker).
    std::int64_t latency() const { return live_.latency(); }
    // How the stream went; once finished.
    const StreamRecord& record() const { return live_.record(); }

private:
    SdlSpeaker(const SdlLibrary& sdl, const RealClock& clock, int volume);
    static void callback(void* self, std::uint8_t* stream, int bytes);

    const SdlLibrary& sdl_;
    const RealClock& clock_;
    LiveSpeaker live_;
    std::uint32_t device_ = 0;
    std::atomic<bool> muted_{false};
    bool finished_ = false;
    float mute_gain_ = 1;  // the audio thread's, on its way to 0 or 1
};

}  // namespace zumi

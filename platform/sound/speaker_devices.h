// SPDX-License-Identifier: MIT
#pragma once
// The speakers of a run: the sound device, a WAV file, both or none.
#include <memory>
#include <stdexcept>
#include <string>

#include "ground/speaker.h"
#include "platform/sound/wav_writer.h"

namespace zumi {

class RealClock;

// The SDL2 library the sound device is opened with, as Debian installs it.
inline constexpr const char* sdl_library_name = "libSDL2-2.0.so.0";

struct SpeakerSetup {
    bool device = false;              // open the sound device (the terminal game without --mute)
    int volume = 70;                  // 0..100
    std::string wav;                  // write a WAV file there; empty for none
    const RealClock* clock = nullptr; // where ticks fall in real time; needed with a device
    std::string sound_library = sdl_library_name;
};

class Speakers {
public:
    virtual ~Speakers() = default;
    virtual Speaker& speaker() = 0;
    // Whether a sound device plays (or is still being opened), and the player's mute of it
    // (a WAV file is not muted).
    virtual bool has_device() const = 0;
    virtual bool device_muted() const = 0;
    // The device fades to silence while the player mutes it or it is `hushed` (a replay above
    // its speed, a jump catching up); only the player's mute is kept as device_muted().
    virtual void mute_device(bool muted, bool hushed) = 0;
    // For a replay's jump, a change of its speed, and a stop of the process: see SdlSpeaker.
    virtual void jump_begins() = 0;
    virtual void jump_lands() = 0;
    virtual void speed_changed() = 0;
    virtual void hush() = 0;
    // Why the device is silent ("no audio device: ..."), or empty when it sounds or was not
    // asked for; once the device is open or known not to be.
    virtual std::string silence_reason() = 0;
    // The program ends at `end`: the sound fades out before it, the WAV file is written to
    // its end and closed. Returns a write that failed ("cannot write FILE: reason"), or empty.
    virtual std::string finish(Tick end) = 0;
};

std::unique_ptr<Speakers> open_speakers(const SpeakerSetup& setup);

}  // namespace zumi

#pragma once
// The speakers of a run: the sound device, a WAV file, both or none.
#include <memory>
#include <stdexcept>
#include <string>

#include "ground/speaker.h"
#include "platform/wav/wav_writer.h"

namespace zumi {

class RealClock;

struct SpeakerSetup {
    bool device = false;              // open the sound device (the terminal game without --mute)
    int volume = 70;                  // 0..100
    std::string wav;                  // write a WAV file there; empty for none
    const RealClock* clock = nullptr; // where ticks fall in real time; needed with a device
};

class Speakers {
public:
    virtual ~Speakers() = default;
    virtual Speaker& speaker() = 0;
    // Whether a sound device plays, and the player's mute of it (a WAV file is not muted).
    virtual bool has_device() const = 0;
    virtual bool device_muted() const = 0;
    virtual void mute_device(bool muted) = 0;
    // Why the device is silent ("no audio device: ..."), or empty when it sounds or was not asked for.
    virtual std::string silence_reason() const = 0;
    // The end of the run: the WAV file written to its end and closed. Returns a write that
    // failed ("cannot write FILE: reason"), or empty.
    virtual std::string finish() = 0;
};

std::unique_ptr<Speakers> open_speakers(const SpeakerSetup& setup);

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/sound/speaker_devices.h"

#include "platform/sound/sdl_speaker.h"
#include "platform/sound/wav_writer.h"

namespace zumi {

namespace {

// Passes every tone and stop to the WAV writer first and then to the sound device, whichever of
// the two the setup asked for, so both work from the same ticks. A null pointer means that output
// was not asked for, and its calls are skipped. Mute, jump, speed and hush calls reach the device
// alone; finish() ends both but returns only the file's error.
class RunSpeakers final : public Speakers, private Speaker {
public:
    // The file first: one that cannot be written refuses the run before a device is opened.
    explicit RunSpeakers(const SpeakerSetup& setup) {
        if (!setup.wav.empty()) wav_ = std::make_unique<WavSpeaker>(setup.wav, setup.volume);
        if (setup.device) {
            // When this throws, wav_ is already built, so its destructor still finishes and closes
            // the new file.
            if (!setup.clock) throw std::invalid_argument("a sound device needs the real-time clock");
            device_ = std::make_unique<SdlSpeaker>(*setup.clock, setup.volume, setup.sound_library);
        }
    }

    // The Speaker base is private, so outside code reaches play() and stop() only through this
    // reference, which is valid as long as this object.
    Speaker& speaker() override { return *this; }
    std::string silence_reason() override { return device_ ? device_->why_not() : std::string(); }
    bool has_device() const override { return device_ && device_->usable(); }
    bool device_muted() const override { return player_muted_; }
    void mute_device(bool muted, bool hushed) override {
        player_muted_ = muted;
        if (device_) device_->set_muted(muted || hushed);
    }
    void jump_begins() override {
        if (device_) device_->jump_begins();
    }
    void jump_lands() override {
        if (device_) device_->jump_lands();
    }
    void speed_changed() override {
        if (device_) device_->speed_changed();
    }
    void hush() override {
        if (device_) device_->hush();
    }
    std::string finish(Tick end) override {
        if (device_) device_->finish(end);
        return wav_ ? wav_->finish(end) : std::string();
    }

private:
    void play(Tick start, std::uint16_t units, std::uint16_t hz) override {
        if (wav_) wav_->play(start, units, hz);
        if (device_) device_->play(start, units, hz);
    }
    void stop(Tick at) override {
        if (wav_) wav_->stop(at);
        if (device_) device_->stop(at);
    }

    std::unique_ptr<WavSpeaker> wav_;
    std::unique_ptr<SdlSpeaker> device_;
    bool player_muted_ = false;
};

}  // namespace

std::unique_ptr<Speakers> open_speakers(const SpeakerSetup& setup) {
    return std::make_unique<RunSpeakers>(setup);
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
// The sound device of a build made without SDL2's headers: there is none, and the game says
// so where it would say that no device could be opened.
#include "platform/sound/sdl_speaker.h"

namespace zumi {

SdlSpeaker::SdlSpeaker(const RealClock& clock, int volume, std::string library)
    : clock_(clock), library_(std::move(library)), live_(volume, 1) {
    tried_ = true;
    failed_.store(true);
    why_not_ = "no audio device: this zumidox was built without SDL2";
}

SdlSpeaker::~SdlSpeaker() = default;

void SdlSpeaker::play(Tick, std::uint16_t, std::uint16_t) {}

void SdlSpeaker::stop(Tick) {}

void SdlSpeaker::set_muted(bool muted) { muted_.store(muted); }

void SdlSpeaker::jump_begins() {}

void SdlSpeaker::jump_lands() {}

void SdlSpeaker::speed_changed() {}

void SdlSpeaker::hush() {}

std::string SdlSpeaker::why_not() { return why_not_; }

void SdlSpeaker::finish(Tick) {}

}  // namespace zumi

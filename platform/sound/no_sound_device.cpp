// SPDX-License-Identifier: MIT
// The sound device of a build made without SDL2's headers: there is none, and the game says
// so where it would say that no device could be opened.
#include "platform/sound/sdl_speaker.h"

namespace zumi {

std::unique_ptr<SdlSpeaker> SdlSpeaker::open(const RealClock&, int, const std::string&, std::string& why_not) {
    why_not = "no audio device: this zumidox was built without SDL2";
    return nullptr;
}

SdlSpeaker::~SdlSpeaker() = default;

void SdlSpeaker::finish(Tick) {}

}  // namespace zumi

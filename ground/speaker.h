// SPDX-License-Identifier: MIT
#pragma once
// The one-voice square-wave tone generator, as the sound queue drives it. Entries are handed
// over as they are queued, with the tick at which they will start; they never overlap.
#include <cstdint>

#include "ground/timeline.h"

namespace zumi {

inline constexpr Tick ticks_per_unit = 2048;  // one sound unit: 1/32 of a clock tick

class Speaker {
public:
    virtual ~Speaker() = default;
    // A tone of hz (0: silence) sounding from `start` for `units` sound units.
    virtual void play(Tick start, std::uint16_t units, std::uint16_t hz) = 0;
    // Everything from `at` on is cut off.
    virtual void stop(Tick at) = 0;
};

// A speaker that makes no sound.
class SilentSpeaker final : public Speaker {
public:
    void play(Tick, std::uint16_t, std::uint16_t) override {}
    void stop(Tick) override {}
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// A sound queue on a timeline that no key press ever reaches, with everything it tells
// recorded.
#include <cstdint>
#include <vector>

#include "game/events/events.h"
#include "ground/timeline.h"
#include "game/input/keyboard.h"
#include "game/sound/music.h"
#include "game/sound/sound_queue.h"
#include "ground/speaker.h"

namespace zumi::testing {

// Wires a SoundQueue to a real Timeline and Keyboard, with a platform that supplies no input and
// two recorders for speaker and event sink. A test queues sounds, moves the timeline and compares
// the recorded vectors. The log holds when an entry was queued, the speaker when it is to start,
// so the two differ for an entry that has to wait.
class NoPresses final : public Platform {
public:
    Tick next_due(Tick, Tick until) const override { return until; }
    int take_presses(Tick, KeyInput&) override { return 0; }
    bool presses_exhausted() const override { return true; }
    std::optional<EndReason> run_end() const override { return std::nullopt; }
};

struct Queued {
    Tick at;
    std::uint16_t units;
    std::uint16_t hz;
    bool operator==(const Queued&) const = default;
};

class SoundLog final : public Events {
public:
    void sound_queued(Tick at, std::uint16_t units, std::uint16_t hz) override {
        queued.push_back({at, units, hz});
    }
    void sound_stopped(Tick at) override { stopped.push_back(at); }

    std::vector<Queued> queued;
    std::vector<Tick> stopped;
};

// The start may lie ahead of the timeline, since play() is called when an entry is queued and not
// when it begins to sound.
struct Played {
    Tick start;
    std::uint16_t units;
    std::uint16_t hz;
    bool operator==(const Played&) const = default;
};

class RecordingSpeaker final : public Speaker {
public:
    void play(Tick start, std::uint16_t units, std::uint16_t hz) override {
        played.push_back({start, units, hz});
    }
    void stop(Tick at) override { stops.push_back(at); }

    std::vector<Played> played;
    std::vector<Tick> stops;
};

struct QueueRig {
    explicit QueueRig(bool background = true) { music.background = background; }

    // Members are built in this order: timeline and queue are handed the ones above them, so
    // moving either up would pass objects not yet constructed.
    NoPresses platform;
    Keyboard keyboard;
    Timeline timeline{platform, keyboard, no_limit, 0};
    RecordingSpeaker speaker;
    SoundLog log;
    MusicState music;
    SoundQueue queue{timeline, keyboard, speaker, log, music};
};

}  // namespace zumi::testing

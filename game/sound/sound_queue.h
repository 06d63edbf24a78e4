// SPDX-License-Identifier: MIT
#pragma once
// The queue of sound entries between the game and the speaker, played in timeline time: an
// entry of d units sounds for d * 2048 ticks, the next starts the moment it ends.
#include <cstdint>
#include <deque>
#include <vector>

#include "ground/speaker.h"
#include "ground/timeline.h"
#include "game/sound/music.h"

namespace zumi {

class Events;
class Keyboard;
class Speaker;

class SoundQueue {
public:
    static constexpr std::size_t background_room = 256;

    SoundQueue(Timeline& timeline, Keyboard& keyboard, Speaker& speaker, Events& events,
               const MusicState& music);

    // The one way in: waits as the mode asks, looks at the break key, queues the entry.
    void queue_sound(std::uint16_t units, std::uint16_t hz);
    // Silences the speaker and drops the sounding and every waiting entry.
    void stop_sound();

    // Entries waiting behind the sounding one, and whether one sounds, at the timeline's now.
    std::size_t waiting();
    bool sounding();

    struct Entry {
        Tick start;
        std::uint16_t units;
        std::uint16_t hz;
        Tick end() const { return start + Tick{units} * ticks_per_unit; }
        bool operator==(const Entry&) const = default;
    };
    // The sounding entry and those waiting behind it, at the timeline's now.
    std::vector<Entry> entries() const;
    // Entries of a snapshot taken back: the speaker hears them again, as they were queued.
    void restore(const std::vector<Entry>& entries);

private:
    void settle();
    void check_break();

    Timeline& timeline_;
    Keyboard& keyboard_;
    Speaker& speaker_;
    Events& events_;
    const MusicState& music_;
    std::deque<Entry> entries_;  // the sounding entry, then each waiting one
};

}  // namespace zumi

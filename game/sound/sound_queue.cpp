// SPDX-License-Identifier: MIT
#include "game/sound/sound_queue.h"

#include "game/events/events.h"
#include "ground/program_end.h"
#include "game/input/keyboard.h"
#include "ground/speaker.h"

namespace zumi {

// Keeps sound entries end to end in timeline time: queue_sound waits as the music mode asks,
// checks for a break, fixes the entry's start tick, then tells the events and the speaker. The
// queries first let settle drop what has ended, so the front entry is the one sounding. The mode
// is read through a reference to the music state, so a change counts from the next entry.
SoundQueue::SoundQueue(Timeline& timeline, Keyboard& keyboard, Speaker& speaker, Events& events,
                       const MusicState& music)
    : timeline_(timeline), keyboard_(keyboard), speaker_(speaker), events_(events), music_(music) {}

void SoundQueue::settle() {
    while (!entries_.empty() && entries_.front().end() <= timeline_.now()) entries_.pop_front();
}

std::size_t SoundQueue::waiting() {
    settle();
    return entries_.empty() ? 0 : entries_.size() - 1;
}

bool SoundQueue::sounding() {
    settle();
    return !entries_.empty();
}

void SoundQueue::check_break() {
    if (keyboard_.take_break()) throw ProgramEnd{EndReason::brk};
}

void SoundQueue::queue_sound(std::uint16_t units, std::uint16_t hz) {
    // sounding() is asked again after each wait because a stop during the wait can empty the
    // deque, and back() needs an entry.
    if (!music_.background) {
        // Foreground: wait for everything queued before, without looking at the break key.
        while (sounding()) timeline_.wait_until(entries_.back().end());
    }
    check_break();
    if (music_.background) {
        while (waiting() >= background_room) {
            timeline_.wait_until(entries_.front().end());
            check_break();
        }
    }
    // An entry of 128 units begun at tick 0 ends at 262144, where the next starts.
    const Tick start = sounding() ? entries_.back().end() : timeline_.now();
    entries_.push_back({start, units, hz});
    events_.sound_queued(timeline_.now(), units, hz);
    speaker_.play(start, units, hz);
}

// Being const, it filters instead of settling; an entry ending exactly now is left out.
std::vector<SoundQueue::Entry> SoundQueue::entries() const {
    std::vector<Entry> live;
    for (const Entry& e : entries_)
        if (e.end() > timeline_.now()) live.push_back(e);
    return live;
}

void SoundQueue::restore(const std::vector<Entry>& entries) {
    entries_.assign(entries.begin(), entries.end());
    for (const Entry& e : entries_) speaker_.play(e.start, e.units, e.hz);
}

void SoundQueue::stop_sound() {
    entries_.clear();
    events_.sound_stopped(timeline_.now());
    speaker_.stop(timeline_.now());
}

}  // namespace zumi

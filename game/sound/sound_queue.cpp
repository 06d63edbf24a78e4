// SPDX-License-Identifier: MIT
#include "game/sound/sound_queue.h"

#include "game/events/events.h"
#include "ground/program_end.h"
#include "game/input/keyboard.h"
#include "ground/speaker.h"

namespace zumi {

SoundQueue::SoundQueue(Timeline& timeline, Keyboard& keyboard, Speaker& speaker, Events& events,
                       const MusicState& music)
    : timeline_(timeline), keyboard_(keyboard), speaker_(speaker), events_(events), music_(music) {}

void SoundQueue::settle() {
    while (!ends_.empty() && ends_.front() <= timeline_.now()) ends_.pop_front();
}

std::size_t SoundQueue::waiting() {
    settle();
    return ends_.empty() ? 0 : ends_.size() - 1;
}

bool SoundQueue::sounding() {
    settle();
    return !ends_.empty();
}

void SoundQueue::check_break() {
    if (keyboard_.take_break()) throw ProgramEnd{EndReason::brk};
}

void SoundQueue::queue_sound(std::uint16_t units, std::uint16_t hz) {
    if (!music_.background) {
        // Foreground: wait for everything queued before, without looking at the break key.
        while (sounding()) timeline_.wait_until(ends_.back());
    }
    check_break();
    if (music_.background) {
        while (waiting() >= background_room) {
            timeline_.wait_until(ends_.front());
            check_break();
        }
    }
    const Tick start = sounding() ? ends_.back() : timeline_.now();
    ends_.push_back(start + Tick{units} * ticks_per_unit);
    events_.sound_queued(timeline_.now(), units, hz);
    speaker_.play(start, units, hz);
}

void SoundQueue::stop_sound() {
    ends_.clear();
    events_.sound_stopped(timeline_.now());
    speaker_.stop(timeline_.now());
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// Several listeners as one: every moment is told to each in turn.
#include <initializer_list>
#include <vector>

#include "game/events/events.h"

namespace zumi {

// Passes each game event on to a list of listeners, in the order they were given or added, so the
// game needs only one Events object. The calls run one after another before the event returns, and
// all listeners get the same report. An event added to Events needs an override here too, or it
// would stop at the empty base version and reach nobody.
class Listeners final : public Events {
public:
    // No pointer may be null, since events are sent through them unchecked.
    Listeners(std::initializer_list<Events*> listeners) : all_(listeners) {}
    // Keeps only the address, so the listener must outlive its use here. Adding one from inside an
    // event would change the vector under the running loop.
    void add(Events& listener) { all_.push_back(&listener); }

    void sound_queued(Tick t, std::uint16_t units, std::uint16_t hz) override {
        for (Events* e : all_) e->sound_queued(t, units, hz);
    }
    void sound_stopped(Tick t) override {
        for (Events* e : all_) e->sound_stopped(t);
    }
    void question_polling(Tick t, Question q) override {
        for (Events* e : all_) e->question_polling(t, q);
    }
    void question_answered(Tick t, Question q, char answer) override {
        for (Events* e : all_) e->question_answered(t, q, answer);
    }
    void player_step_starting(Tick t) override {
        for (Events* e : all_) e->player_step_starting(t);
    }
    void player_step_ended(Tick t, int step, const StepReport& report) override {
        for (Events* e : all_) e->player_step_ended(t, step, report);
    }
    void ghost_step_ended(Tick t, int player_step, int k, const StepReport& report) override {
        for (Events* e : all_) e->ghost_step_ended(t, player_step, k, report);
    }
    void encounter_decided(Tick t, bool eaten) override {
        for (Events* e : all_) e->encounter_decided(t, eaten);
    }
    void win_started(Tick t) override {
        for (Events* e : all_) e->win_started(t);
    }
    void replay_started(Tick t) override {
        for (Events* e : all_) e->replay_started(t);
    }
    void program_ended(Tick t, EndReason why, const Screen& screen) override {
        for (Events* e : all_) e->program_ended(t, why, screen);
    }

private:
    std::vector<Events*> all_;
};

}  // namespace zumi

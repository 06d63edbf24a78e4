// SPDX-License-Identifier: MIT
#pragma once
// Moments of the game worth telling: the headless trace prints them, a record keeps some.
// Every method does nothing unless a listener wants it.
#include <cstdint>

#include "game/board/actor_table.h"
#include "game/screen/screen.h"
#include "ground/program_end.h"
#include "ground/timeline.h"

namespace zumi {

enum class Question { speed, replay };

// What a listener may read at the end of a step: the actor table and the screen (its hash).
struct StepReport {
    const Actors& actors;
    const Screen& screen;
};

class Events {
public:
    virtual ~Events() = default;
    virtual void sound_queued(Tick, std::uint16_t /*units*/, std::uint16_t /*hz*/) {}
    virtual void sound_stopped(Tick) {}
    virtual void question_polling(Tick, Question) {}
    virtual void question_answered(Tick, Question, char /*answer*/) {}
    // The round loop is about to make a player step: where a run can go on from the game's
    // state alone (see resume_program).
    virtual void player_step_starting(Tick) {}
    virtual void player_step_ended(Tick, int /*step*/, const StepReport&) {}
    virtual void ghost_step_ended(Tick, int /*player_step*/, int /*k*/, const StepReport&) {}
    virtual void encounter_decided(Tick, bool /*eaten*/) {}
    virtual void win_started(Tick) {}
    virtual void replay_started(Tick) {}
    virtual void program_ended(Tick, EndReason, const Screen&) {}
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The headless machine: presses come from a script at their moments, nothing waits for the
// wall clock, and every moment worth telling goes to the trace.
#include <array>
#include <optional>
#include <ostream>
#include <vector>

#include "game/events/events.h"
#include "platform/records/press_schedule.h"
#include "platform/records/script.h"
#include "platform/headless/trace_line.h"
#include "ground/timeline.h"

namespace zumi {

// A trace that nobody reads: a replay made into a cast, a record summed up.
class NoTrace final : public std::ostream {
public:
    NoTrace() : std::ostream(&sink_) {}

private:
    struct Sink final : std::streambuf {
        int overflow(int c) override { return c; }
    } sink_;
};

class HeadlessMachine final : public Platform, public Events, private TraceBuffer::Blanks {
public:
    // ends_with_record: the script is a record, and its run ends where a replay of it would.
    // The machine keeps the script's lists.
    HeadlessMachine(Script script, std::ostream& trace, bool ends_with_record = false);
    // A machine that prints no trace at all (a replay made into a cast): the cell hash is
    // worked out only where the record checks it.
    HeadlessMachine(Script script, bool ends_with_record);
    // The trace's buffer may hold lines with blanks that this machine fills in.
    HeadlessMachine(const HeadlessMachine&) = delete;
    HeadlessMachine& operator=(const HeadlessMachine&) = delete;
    ~HeadlessMachine();
    // The screen that time-due dumps show; screens due at tick 0 are printed here.
    void attach(const Screen& screen);

    Tick next_due(Tick now, Tick until) const override;
    int take_presses(Tick t, KeyInput& keyboard) override;
    bool presses_exhausted() const override;
    std::optional<EndReason> run_end() const override;
    // The player step whose hash parted from the script's, after a desync.
    std::uint64_t desync_step() const { return playback_.desync_step(); }

    void sound_queued(Tick t, std::uint16_t units, std::uint16_t hz) override;
    void sound_stopped(Tick t) override;
    void question_polling(Tick t, Question question) override;
    void question_answered(Tick t, Question question, char answer) override;
    void player_step_ended(Tick t, int step, const StepReport& report) override;
    void ghost_step_ended(Tick t, int player_step, int k, const StepReport& report) override;
    void encounter_decided(Tick t, bool eaten) override;
    void win_started(Tick t) override;
    void replay_started(Tick t) override;
    void program_ended(Tick t, EndReason why, const Screen& screen) override;

private:
    struct Dump {
        When when;
        bool printed = false;
    };
    // A pN or qN moment has come: its screens are printed.
    void print_screens_at(When::Kind kind, std::uint64_t n, Tick t);
    void print_screen(Tick t, const Screen& screen);
    // may_check: the script may check the step's hash right after.
    void print_state(TraceLine& line, const StepReport& report, bool may_check);
    // The hashes of the lines that wait for theirs are worked out and written in.
    void fill() override;
    // The digits of t, kept from the line before when it had the same tick, as most have. A
    // tick always fits: the WebAssembly build then calls this without a way out for an
    // exception, which costs it a call through JavaScript.
    const TraceText<24>& tick_digits(Tick t) noexcept {
        if (t != digits_tick_ || tick_digits_.view().empty()) keep_tick_digits(t);
        return tick_digits_;
    }
    void keep_tick_digits(Tick t) noexcept;
    static std::vector<Dump> dumps_of(const std::vector<When>& screens);

    std::optional<TraceOut> out_;  // none: no trace
    Tick digits_tick_ = 0;
    TraceText<24> tick_digits_;
    // Each actor's part of the last state printed, kept while the actor stays as it was: a
    // step moves few of them.
    struct ActorText {
        Actor actor;
        TraceText<64> text;
    };
    std::array<ActorText, last_ghost + 1> actor_texts_;
    // Lines are written with a blank for the hash, and the hashes of several are worked out
    // together: where each is to go, and the screen that works them out.
    std::array<char*, CellHash::batch> hash_blanks_{};
    const Screen* hashed_ = nullptr;
    const Screen* screen_ = nullptr;
    std::vector<Dump> dumps_;  // before playback_, which takes the script's lists
    ScriptPlayback playback_;
};

}  // namespace zumi

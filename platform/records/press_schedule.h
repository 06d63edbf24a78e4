// SPDX-License-Identifier: MIT
#pragma once
// The presses of a script, each due from its moment on: a tick, or the end of player step N,
// or the start of question N, once that moment has come. And the script's side of a run it
// drives: the moments counted as the game tells them, and the expected hashes checked.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "game/events/events.h"
#include "ground/platform.h"
#include "platform/records/script.h"
#include "ground/timeline.h"

namespace zumi {

class KeyInput;

class PressSchedule {
public:
    explicit PressSchedule(std::deque<ScriptPress> presses);

    // A pN or qN moment has come: its presses are due from now on. The moments of a kind come
    // in increasing order.
    void moment(When::Kind kind, std::uint64_t n);
    // A press at a tick no earlier than any before it (a record read as it grows).
    void append(const ScriptPress& press);
    // The earliest tick in (now, until] at which a press is due, or `until`.
    Tick next_due(Tick now, Tick until) const;
    // Hands every press due by t to the keyboard, in script order; returns how many.
    int take(Tick t, KeyInput& keyboard);
    // Every press has been taken (one whose moment can no longer come still counts as to come).
    bool exhausted() const { return untaken_ == 0; }
    // No press is due now, and none is to come at a tick: only pN and qN presses are left.
    bool only_moments_left() const { return at_moment_.empty() && next_by_tick_ == by_tick_.size(); }

    // Presses are named by their place in the script: 4 bytes each beside the 16 of a press.
    using Place = std::uint32_t;
    // How far the presses have been taken: a replay that jumps goes back to one.
    struct Progress {
        std::size_t next_by_tick = 0;
        std::array<std::size_t, 2> next_by_moment{};
        std::vector<Place> at_moment;
        std::size_t taken = 0;
        bool operator==(const Progress&) const = default;
    };
    Progress progress() const { return {next_by_tick_, next_by_moment_, at_moment_, presses_.size() - untaken_}; }
    // Back (or on) to a progress of these presses; those appended since it are still to come.
    void restore(const Progress& p);

private:
    std::deque<ScriptPress> presses_;
    std::vector<Place> by_tick_;     // the presses due at a tick, soonest first
    std::size_t next_by_tick_ = 0;   // those before it are taken
    std::vector<Place> by_moment_;   // the pN presses by moment, then the qN presses
    // For player steps and questions: where the presses of moments yet to come begin in
    // by_moment_, and where they end.
    std::array<std::size_t, 2> next_by_moment_{}, moments_end_{};
    std::vector<Place> at_moment_;   // the pN and qN presses whose moment has come
    std::size_t untaken_ = 0;
};

// A script played into a game, as the game's listener: the end of player step N is checked
// against the hashes the script expects of it and lets the pN presses go, the start of
// question N lets the qN presses go. The headless machine and a replay in the terminal both
// take their presses from one.
class ScriptPlayback final : public Events {
public:
    // ends_with_record: the run ends as exhausted where the record holds no more: once every
    // press is taken and the last expected step has passed, at a step past the last expected
    // one, or at a question that no press left can answer (a record cut short, or one with a
    // press that can never come, stops there instead of playing on toward its limit).
    // The playback keeps the script's presses and expected hashes.
    explicit ScriptPlayback(Script script, bool ends_with_record = false);

    // More of a record still being written: its presses (at ticks, in order) and hashes. While
    // it is followed, the presses never run out and the record's end is not where it stops.
    void append(const Script& more);
    void follow(bool following) { following_ = following; }

    Tick next_due(Tick now, Tick until) const { return presses_.next_due(now, until); }
    int take(Tick t, KeyInput& keyboard) { return presses_.take(t, keyboard); }
    bool exhausted() const;
    // The end the run is to take before time moves on, once a step has called for one.
    std::optional<EndReason> run_end() const { return end_; }

    // Calls for a desync end when the step's hash is not one the script expects.
    void player_step_ended(Tick t, int step, const StepReport& report) override;
    void question_polling(Tick t, Question question) override;

    // How many questions have started polling.
    std::uint64_t questions() const { return questions_; }
    // The last player step that has ended.
    std::uint64_t last_step() const { return last_step_; }
    // The player step whose hash parted from the script's, after a desync.
    std::uint64_t desync_step() const { return desync_step_; }

    // How far the record has been played: its presses, its checks and the moments counted.
    struct Progress {
        PressSchedule::Progress presses;
        std::size_t next_expect = 0;
        std::uint64_t questions = 0, last_step = 0, desync_step = 0;
        std::optional<EndReason> end;
        bool operator==(const Progress&) const = default;
    };
    Progress progress() const;
    void restore(const Progress& p);

private:
    PressSchedule presses_;
    std::vector<Expect> expects_;  // by step; a record has one for every step
    std::size_t next_expect_ = 0;  // those before it are checked, or their step had no P line
    std::uint64_t questions_ = 0;
    std::uint64_t last_step_ = 0;
    std::uint64_t desync_step_ = 0;
    std::optional<EndReason> end_;
    bool ends_with_record_;
    bool following_ = false;
};

// A record's presses as the platform of a run with no clock (a check, a summary): each at once.
class PlaybackPlatform final : public Platform {
public:
    explicit PlaybackPlatform(ScriptPlayback& playback) : playback_(playback) {}
    Tick next_due(Tick now, Tick until) const override { return playback_.next_due(now, until); }
    int take_presses(Tick t, KeyInput& keyboard) override { return playback_.take(t, keyboard); }
    bool presses_exhausted() const override { return playback_.exhausted(); }
    std::optional<EndReason> run_end() const override { return playback_.run_end(); }

private:
    ScriptPlayback& playback_;
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The presses of a script, each due from its moment on: a tick, or the end of player step N,
// or the start of question N, once that moment has come. And the script's side of a run it
// drives: the moments counted as the game tells them, and the expected hashes checked.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/events/events.h"
#include "ground/platform.h"
#include "platform/records/script.h"
#include "platform/records/script_file.h"
#include "ground/timeline.h"

namespace zumi {

class KeyInput;

// A press as the schedule keeps it, in 16 bytes.
struct HeldPress {
    std::uint64_t value = 0;  // the tick, or the step's or question's number
    std::uint32_t order = 0;  // where it stands in the script
    Key key;
    bool operator==(const HeldPress&) const = default;
};

// The presses of one kind of moment, or the checks, soonest first and in script order among
// equals: held in memory, or read from the script's file as the run comes to them.
template <class Item>
class ScriptQueue {
public:
    ScriptQueue() = default;
    explicit ScriptQueue(std::vector<Item> held) : held_(std::move(held)) {}
    ScriptQueue(const std::shared_ptr<const ScriptFile>& file, ScriptCursor::Reads reads) {
        cursor_.emplace(file, reads);
        read_head();
    }
    // One more held at the end: soonest first, unless sorted afterwards.
    void hold(const Item& item) { held_.push_back(item); }
    template <class Soonest>
    void sort(Soonest soonest) {
        if (!std::is_sorted(held_.begin(), held_.end(), soonest)) std::stable_sort(held_.begin(), held_.end(), soonest);
    }
    bool in_file() const { return cursor_.has_value(); }

    const Item* next() const {
        if (cursor_) return cursor_->done() ? nullptr : &head_;
        return next_ < held_.size() ? &held_[next_] : nullptr;
    }
    void pop() {
        if (!cursor_) {
            ++next_;
            return;
        }
        cursor_->advance();
        read_head();
    }
    // The last one held.
    const Item* last_held() const { return held_.empty() ? nullptr : &held_.back(); }

    struct Progress {
        std::size_t next = 0;
        ScriptCursor::Place cursor;
        bool operator==(const Progress&) const = default;
    };
    Progress progress() const { return Progress{next_, cursor_ ? cursor_->place() : ScriptCursor::Place{}}; }
    void restore(const Progress& p) {
        next_ = p.next;
        if (!cursor_) return;
        cursor_->restore(p.cursor);
        read_head();
    }

private:
    void read_head() {
        if (cursor_->done()) return;
        const ScriptLine& line = cursor_->line();
        if constexpr (std::is_same_v<Item, Expect>) head_ = line.expect;
        else head_ = HeldPress{line.press.value, static_cast<std::uint32_t>(cursor_->number()), line.press.key};
    }

    std::vector<Item> held_;
    std::size_t next_ = 0;  // of held_: those before it are passed
    std::optional<ScriptCursor> cursor_;
    Item head_{};
};

// The checks of a script, by step: those held, or those left in `file` when it is given.
ScriptQueue<Expect> expect_queue(std::vector<Expect> held, const std::shared_ptr<const ScriptFile>& file);

class PressSchedule {
public:
    // The presses held, or those left in `file` when it is given.
    PressSchedule(std::deque<ScriptPress> held, const std::shared_ptr<const ScriptFile>& file);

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
    bool only_moments_left() const { return at_moment_.empty() && ticks().next() == nullptr; }

    // How far the presses have been taken: a replay that jumps goes back to one.
    struct Progress {
        std::array<ScriptQueue<HeldPress>::Progress, 3> by_kind;
        std::vector<HeldPress> at_moment;
        std::uint64_t taken = 0;
        bool operator==(const Progress&) const = default;
    };
    Progress progress() const;
    // Back (or on) to a progress of these presses; those appended since it are still to come.
    void restore(const Progress& p);

private:
    const ScriptQueue<HeldPress>& ticks() const { return by_kind_[0]; }

    std::array<ScriptQueue<HeldPress>, 3> by_kind_;  // by When::Kind
    std::vector<HeldPress> at_moment_;                // the pN and qN presses whose moment has come
    std::uint64_t presses_ = 0;  // in all, appended ones too
    std::uint64_t untaken_ = 0;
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
    // Whether the end of the player step may ask for the screen's hash.
    bool may_check(std::uint64_t step) const {
        const Expect* e = expects_.next();
        return e != nullptr && e->step <= step;
    }
    void question_polling(Tick t, Question question) override;

    // How far the record has been played: its presses, its checks and the moments counted.
    struct Progress {
        PressSchedule::Progress presses;
        ScriptQueue<Expect>::Progress expects;
        std::uint64_t questions = 0, last_step = 0, desync_step = 0;
        std::optional<EndReason> end;
        bool operator==(const Progress&) const = default;
    };
    Progress progress() const;
    void restore(const Progress& p);

    // How many questions have started polling.
    std::uint64_t questions() const { return questions_; }
    // The last player step that has ended.
    std::uint64_t last_step() const { return last_step_; }
    // The player step whose hash parted from the script's, after a desync.
    std::uint64_t desync_step() const { return desync_step_; }

private:
    PressSchedule presses_;
    ScriptQueue<Expect> expects_;  // by step; a record has one for every step
    std::uint64_t expected_ = 0;   // how many
    std::uint64_t last_expected_step_ = 0;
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

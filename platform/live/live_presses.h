// SPDX-License-Identifier: MIT
#pragma once
// The presses of a game played in real time: the keys typed, each stamped with the tick at
// which it came, or in a replay a record's, each at its own tick.
#include <algorithm>
#include <deque>
#include <optional>

#include "ground/platform.h"
#include "platform/records/press_schedule.h"

namespace zumi {

class LivePresses {
public:
    // record: the presses of a replay, or none for the keys typed.
    explicit LivePresses(ScriptPlayback* record) : record_(record) {}

    void type(Tick stamp, const Key& key) { typed_.push_back(Typed{stamp, key}); }
    // The tick in (now, until] at which the first key typed is due, if one waits.
    std::optional<Tick> typed_due(Tick now, Tick until) const {
        if (typed_.empty()) return std::nullopt;
        return std::clamp(typed_.front().stamp, now + 1, until);
    }
    // A key typed is due at once; a record's press at its own tick.
    Tick next_due(Tick now, Tick until) const {
        if (const std::optional<Tick> due = typed_due(now, until)) return *due;
        return record_ != nullptr ? record_->next_due(now, until) : until;
    }
    int take(Tick t, KeyInput& keyboard) {
        if (record_ != nullptr) return record_->take(t, keyboard);
        int taken = 0;
        for (; !typed_.empty() && typed_.front().stamp <= t; ++taken) {
            keyboard.press(typed_.front().key);
            typed_.pop_front();
        }
        return taken;
    }
    bool exhausted() const { return record_ != nullptr && record_->exhausted(); }
    std::optional<EndReason> run_end() const { return record_ != nullptr ? record_->run_end() : std::nullopt; }

private:
    struct Typed {
        Tick stamp;
        Key key;
    };
    ScriptPlayback* const record_;
    std::deque<Typed> typed_;
};

}  // namespace zumi

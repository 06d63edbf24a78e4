#pragma once
// The presses of a script, each due from its moment on: a tick, or the end of player step N,
// or the start of question N, once that moment has come.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "flow/script.h"
#include "flow/timeline.h"

namespace zumi {

class Keyboard;

class PressSchedule {
public:
    explicit PressSchedule(const std::vector<ScriptPress>& presses);

    // A pN or qN moment has come: its presses are due from now on.
    void moment(When::Kind kind, std::uint64_t n);
    // The earliest tick in (now, until] at which a press is due, or `until`.
    Tick next_due(Tick now, Tick until) const;
    // Hands every press due by t to the keyboard, in script order; returns how many.
    int take(Tick t, Keyboard& keyboard);
    // Every press has been taken (one whose moment can no longer come still counts as to come).
    bool exhausted() const { return untaken_ == 0; }

private:
    std::vector<ScriptPress> presses_;
    std::vector<std::size_t> by_tick_;  // the presses due at a tick, soonest first
    std::size_t next_by_tick_ = 0;      // those before it are taken
    std::map<std::pair<When::Kind, std::uint64_t>, std::vector<std::size_t>> by_moment_;
    std::vector<std::size_t> at_moment_;  // the pN and qN presses whose moment has come
    std::size_t untaken_ = 0;
};

}  // namespace zumi

/*
 * Hands a script's key presses to the keyboard when their moments come, and ends a scripted run on
 * a wrong hash or, for a record, when it is used up. Presses are handled as indexes into presses_:
 * those due by tick wait in a sorted queue, the others under their step or question until moment()
 * moves them to at_moment_, which the next take() empties. ScriptPlayback reports those moments
 * and checks the expected hashes as steps end.
 */
#include "platform/headless/press_schedule.h"

#include <algorithm>

#include "game/flow/game.h"
#include "game/input/keyboard.h"

namespace zumi {

PressSchedule::PressSchedule(const std::vector<ScriptPress>& presses) : presses_(presses) {
    for (std::size_t i = 0; i < presses_.size(); ++i) {
        const When& w = presses_[i].when;
        if (w.kind == When::Kind::tick)
            by_tick_.push_back(i);
        else
            by_moment_[{w.kind, w.value}].push_back(i);
    }
    std::stable_sort(by_tick_.begin(), by_tick_.end(), [this](std::size_t a, std::size_t b) {
        return presses_[a].when.value < presses_[b].when.value;
    });
    untaken_ = presses_.size();
}

void PressSchedule::moment(When::Kind kind, std::uint64_t n) {
    const auto it = by_moment_.find({kind, n});
    if (it == by_moment_.end()) return;
    at_moment_.insert(at_moment_.end(), it->second.begin(), it->second.end());
    // Erased so that the same moment told twice releases its presses once.
    by_moment_.erase(it);
}

// Never names the current tick unless until does: a press for tick 5 asked about at now = 9 is due
// at 10.
Tick PressSchedule::next_due(Tick now, Tick until) const {
    if (!at_moment_.empty()) return std::min(until, now + 1);
    if (next_by_tick_ < by_tick_.size())
        return std::min(until, std::max(presses_[by_tick_[next_by_tick_]].when.value, now + 1));
    return until;
}

int PressSchedule::take(Tick t, KeyInput& keyboard) {
    std::vector<std::size_t> due;
    due.swap(at_moment_);
    while (next_by_tick_ < by_tick_.size() && presses_[by_tick_[next_by_tick_]].when.value <= t)
        due.push_back(by_tick_[next_by_tick_++]);
    // Indexes follow the script, so press 2 due by tick goes before press 4 released by a step.
    std::sort(due.begin(), due.end());  // script order
    for (std::size_t i : due) keyboard.press(presses_[i].key);
    untaken_ -= due.size();
    return static_cast<int>(due.size());
}

ScriptPlayback::ScriptPlayback(const Script& script, bool ends_with_record)
    : presses_(script.presses), expects_(script.expects), ends_with_record_(ends_with_record) {
    std::stable_sort(expects_.begin(), expects_.end(),
                     [](const Expect& a, const Expect& b) { return a.step < b.step; });
}

void ScriptPlayback::player_step_ended(Tick, int step, const Game& game) {
    const auto n = static_cast<std::uint64_t>(step);
    // Entries for steps already past are skipped unchecked; several for step n are all compared.
    while (next_expect_ < expects_.size() && expects_[next_expect_].step <= n) {
        const Expect& e = expects_[next_expect_++];
        if (e.step == n && e.hash != game.screen.hash()) {
            // A record made by another version of the game: stop before it plays another game.
            desync_step_ = n;
            end_ = EndReason::desync;
            // Leaves before moment(), so the presses of a step that failed its check are not
            // released.
            return;
        }
    }
    presses_.moment(When::Kind::player_step, n);
    // A record with no expected hashes does not end here.
    if (ends_with_record_ && !expects_.empty() && next_expect_ == expects_.size() && presses_.exhausted())
        end_ = EndReason::exhausted;
}

void ScriptPlayback::question_polling(Tick, Question) { presses_.moment(When::Kind::question, ++questions_); }

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/records/press_schedule.h"

#include <algorithm>
#include <utility>

#include "game/input/keyboard.h"

namespace zumi {

namespace {
// The place in next_by_moment_ and moments_end_ of a pN or qN moment.
std::size_t moment_slot(When::Kind kind) { return kind == When::Kind::player_step ? 0 : 1; }
}  // namespace

PressSchedule::PressSchedule(std::deque<ScriptPress> presses) : presses_(std::move(presses)) {
    // Room made to measure: growing by doubling would hold twice the places for a while.
    const auto at_ticks = static_cast<std::size_t>(std::count_if(
        presses_.begin(), presses_.end(), [](const ScriptPress& p) { return p.kind == When::Kind::tick; }));
    by_tick_.reserve(at_ticks);
    by_moment_.reserve(presses_.size() - at_ticks);
    for (Place i = 0; i < presses_.size(); ++i)
        (presses_[i].kind == When::Kind::tick ? by_tick_ : by_moment_).push_back(i);
    // Places are unique, so the sorts keep script order among presses of one moment.
    const auto soonest = [this](Place a, Place b) {
        const ScriptPress &x = presses_[a], &y = presses_[b];
        if (x.kind != y.kind) return moment_slot(x.kind) < moment_slot(y.kind);
        return x.value != y.value ? x.value < y.value : a < b;
    };
    std::sort(by_tick_.begin(), by_tick_.end(), soonest);
    std::sort(by_moment_.begin(), by_moment_.end(), soonest);
    const auto questions = std::partition_point(by_moment_.begin(), by_moment_.end(), [this](Place i) {
        return presses_[i].kind == When::Kind::player_step;
    });
    next_by_moment_ = {0, static_cast<std::size_t>(questions - by_moment_.begin())};
    moments_end_ = {next_by_moment_[1], by_moment_.size()};
    untaken_ = presses_.size();
}

void PressSchedule::moment(When::Kind kind, std::uint64_t n) {
    const std::size_t slot = moment_slot(kind);
    std::size_t& next = next_by_moment_[slot];
    // Presses of earlier moments that never came stay untaken.
    while (next < moments_end_[slot] && presses_[by_moment_[next]].value < n) ++next;
    while (next < moments_end_[slot] && presses_[by_moment_[next]].value == n) at_moment_.push_back(by_moment_[next++]);
}

void PressSchedule::append(const ScriptPress& press) {
    if (press.kind != When::Kind::tick || (!by_tick_.empty() && presses_[by_tick_.back()].value > press.value))
        throw ScriptError("a record that grows takes only presses at ticks, in order");
    by_tick_.push_back(static_cast<Place>(presses_.size()));
    presses_.push_back(press);
    ++untaken_;
}

void PressSchedule::restore(const Progress& p) {
    untaken_ = presses_.size() - p.taken;
    next_by_tick_ = p.next_by_tick;
    next_by_moment_ = p.next_by_moment;
    at_moment_ = p.at_moment;
}

Tick PressSchedule::next_due(Tick now, Tick until) const {
    if (!at_moment_.empty()) return std::min(until, now + 1);
    if (next_by_tick_ < by_tick_.size())
        return std::min(until, std::max(presses_[by_tick_[next_by_tick_]].value, now + 1));
    return until;
}

int PressSchedule::take(Tick t, KeyInput& keyboard) {
    std::vector<Place> due;
    due.swap(at_moment_);
    while (next_by_tick_ < by_tick_.size() && presses_[by_tick_[next_by_tick_]].value <= t)
        due.push_back(by_tick_[next_by_tick_++]);
    std::sort(due.begin(), due.end());  // script order
    for (Place i : due) keyboard.press(presses_[i].key);
    untaken_ -= due.size();
    return static_cast<int>(due.size());
}

ScriptPlayback::ScriptPlayback(Script script, bool ends_with_record)
    : presses_(std::move(script.presses)), expects_(std::move(script.expects)), ends_with_record_(ends_with_record) {
    const auto by_step = [](const Expect& a, const Expect& b) { return a.step < b.step; };
    // A record's are in order already, and a sort would need a copy's room.
    if (!std::is_sorted(expects_.begin(), expects_.end(), by_step))
        std::stable_sort(expects_.begin(), expects_.end(), by_step);
}

bool ScriptPlayback::exhausted() const {
    if (following_) return false;
    // While a question polls no step ends, so a pN press cannot come; a qN press of this
    // question is due already.
    return presses_.exhausted() || (ends_with_record_ && presses_.only_moments_left());
}

void ScriptPlayback::append(const Script& more) {
    for (const ScriptPress& press : more.presses) presses_.append(press);
    for (const Expect& e : more.expects) {
        if (!expects_.empty() && e.step < expects_.back().step) throw ScriptError("a record that grows takes its hashes in order");
        expects_.push_back(e);
    }
}

void ScriptPlayback::player_step_ended(Tick, int step, const StepReport& report) {
    const auto n = static_cast<std::uint64_t>(step);
    last_step_ = n;
    if (ends_with_record_ && !following_ && !expects_.empty() && n > expects_.back().step) {
        end_ = EndReason::exhausted;  // a record has the hash of every step it holds
        return;
    }
    while (next_expect_ < expects_.size() && expects_[next_expect_].step <= n) {
        const Expect& e = expects_[next_expect_++];
        if (e.step == n && e.hash != report.screen.hash()) {
            // A record made by another version of the game: stop before it plays another game.
            desync_step_ = n;
            end_ = EndReason::desync;
            return;
        }
    }
    presses_.moment(When::Kind::player_step, n);
    if (ends_with_record_ && !following_ && !expects_.empty() && next_expect_ == expects_.size() && presses_.exhausted())
        end_ = EndReason::exhausted;
}

ScriptPlayback::Progress ScriptPlayback::progress() const {
    return {presses_.progress(), next_expect_, questions_, last_step_, desync_step_, end_};
}

void ScriptPlayback::restore(const Progress& p) {
    presses_.restore(p.presses);
    next_expect_ = p.next_expect;
    questions_ = p.questions;
    last_step_ = p.last_step;
    desync_step_ = p.desync_step;
    end_ = p.end;
}

void ScriptPlayback::question_polling(Tick, Question) { presses_.moment(When::Kind::question, ++questions_); }

}  // namespace zumi

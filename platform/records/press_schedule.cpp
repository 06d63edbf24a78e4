// SPDX-License-Identifier: MIT
#include "platform/records/press_schedule.h"

#include <algorithm>
#include <utility>

#include "game/input/keyboard.h"

namespace zumi {

namespace {

constexpr ScriptCursor::Reads reads_of(When::Kind kind) {
    switch (kind) {
        case When::Kind::tick: return ScriptCursor::Reads::tick_presses;
        case When::Kind::player_step: return ScriptCursor::Reads::step_presses;
        case When::Kind::question: return ScriptCursor::Reads::question_presses;
    }
    return ScriptCursor::Reads::tick_presses;
}

constexpr std::array<When::Kind, 3> kinds{When::Kind::tick, When::Kind::player_step, When::Kind::question};

}  // namespace

ScriptQueue<Expect> expect_queue(std::vector<Expect> held, const std::shared_ptr<const ScriptFile>& file) {
    if (file) return file->expects > 0 ? ScriptQueue<Expect>(file, ScriptCursor::Reads::expects) : ScriptQueue<Expect>();
    ScriptQueue<Expect> queue(std::move(held));
    // player_step_ended looks only at the front of the queue and stops at the first later step, so
    // hashes held in memory must stand in step order.
    queue.sort([](const Expect& a, const Expect& b) { return a.step < b.step; });
    return queue;
}

PressSchedule::PressSchedule(std::deque<ScriptPress> held, const std::shared_ptr<const ScriptFile>& file) {
    if (file) {
        for (When::Kind kind : kinds) {
            const auto k = static_cast<std::size_t>(kind);
            if (file->presses[k] > 0) by_kind_[k] = ScriptQueue<HeldPress>(file, reads_of(kind));
            presses_ += file->presses[k];
        }
        untaken_ = presses_;
        return;
    }
    // Orders run across all kinds: presses at tick 50, step 3 and tick 20, in that script order,
    // get 0, 1 and 2. The tick queue then runs 20, 50, and take uses the orders to merge the kinds
    // again.
    for (const ScriptPress& p : held)
        by_kind_[static_cast<std::size_t>(p.kind)].hold(HeldPress{p.value, static_cast<std::uint32_t>(presses_++), p.key});
    // Orders are unique, so the sorts keep script order among presses of one moment.
    for (auto& queue : by_kind_) queue.sort([](const HeldPress& a, const HeldPress& b) { return a.value < b.value; });
    untaken_ = presses_;
}

void PressSchedule::moment(When::Kind kind, std::uint64_t n) {
    ScriptQueue<HeldPress>& queue = by_kind_[static_cast<std::size_t>(kind)];
    // Presses of earlier moments that never came stay untaken.
    while (queue.next() != nullptr && queue.next()->value < n) queue.pop();
    // The presses of this moment leave their queue for at_moment_, where they are due at the next
    // tick and go with the next take. Of step presses 2, 4 and 4, moment 4 drops the first and
    // moves the other two.
    for (; queue.next() != nullptr && queue.next()->value == n; queue.pop()) at_moment_.push_back(*queue.next());
}

void PressSchedule::append(const ScriptPress& press) {
    ScriptQueue<HeldPress>& queue = by_kind_[0];
    const HeldPress* last = queue.last_held();
    // A press is added at the back with no new sort, so a tick before the last one held is
    // refused; the same tick is accepted, and its higher order number puts it after the earlier
    // press.
    if (press.kind != When::Kind::tick || queue.in_file() || (last != nullptr && last->value > press.value))
        throw ScriptError("a record that grows takes only presses at ticks, in order");
    queue.hold(HeldPress{press.value, static_cast<std::uint32_t>(presses_++), press.key});
    ++untaken_;
}

Tick PressSchedule::next_due(Tick now, Tick until) const {
    if (!at_moment_.empty()) return std::min(until, now + 1);
    // A press already past is moved to the tick after now. With now 100 and until 200, a press at
    // 90 is due at 101 and one at 150 at 150, while one at 250 gives 200.
    if (const HeldPress* next = ticks().next()) return std::min(until, std::max(next->value, now + 1));
    return until;
}

int PressSchedule::take(Tick t, KeyInput& keyboard) {
    std::vector<HeldPress> due;
    due.swap(at_moment_);
    ScriptQueue<HeldPress>& queue = by_kind_[0];
    for (; queue.next() != nullptr && queue.next()->value <= t; queue.pop()) due.push_back(*queue.next());
    // In script order.
    std::sort(due.begin(), due.end(), [](const HeldPress& a, const HeldPress& b) { return a.order < b.order; });
    for (const HeldPress& p : due) keyboard.press(p.key);
    untaken_ -= due.size();
    return static_cast<int>(due.size());
}

PressSchedule::Progress PressSchedule::progress() const {
    Progress p{{}, at_moment_, presses_ - untaken_};
    for (std::size_t k = 0; k < by_kind_.size(); ++k) p.by_kind[k] = by_kind_[k].progress();
    return p;
}

void PressSchedule::restore(const Progress& p) {
    for (std::size_t k = 0; k < by_kind_.size(); ++k) by_kind_[k].restore(p.by_kind[k]);
    at_moment_ = p.at_moment;
    // Progress keeps the number taken, not the number left, so it still fits a record that has
    // grown: with 4 of 10 taken and 3 more appended since, the restore leaves 13 - 4 = 9 untaken.
    untaken_ = presses_ - p.taken;
}

ScriptPlayback::ScriptPlayback(Script script, bool ends_with_record)
    : presses_(std::move(script.presses), script.file),
      expected_(script.file ? script.file->expects : script.expects.size()),
      ends_with_record_(ends_with_record) {
    expects_ = expect_queue(std::move(script.expects), script.file);
    if (script.file) last_expected_step_ = script.file->last_expected_step;
    else if (const Expect* last = expects_.last_held()) last_expected_step_ = last->step;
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
        if (expects_.in_file() || (expected_ > 0 && e.step < last_expected_step_))
            throw ScriptError("a record that grows takes its hashes in order");
        expects_.hold(e);
        ++expected_;
        last_expected_step_ = e.step;
    }
}

void ScriptPlayback::player_step_ended(Tick, int step, const StepReport& report) {
    const auto n = static_cast<std::uint64_t>(step);
    last_step_ = n;
    // With the last hash at step 120, the end of step 121 stops the run here, before any press of
    // that step is made due.
    if (ends_with_record_ && !following_ && expected_ > 0 && n > last_expected_step_) {
        end_ = EndReason::exhausted;  // a record has the hash of every step it holds
        return;
    }
    for (const Expect* e; (e = expects_.next()) != nullptr && e->step <= n;) {
        // A copy, since the pop takes away the entry e points to. Hashes of steps before n are
        // dropped without a comparison.
        const Expect check = *e;
        expects_.pop();
        if (check.step == n && check.hash != report.screen.hash()) {
            // A record made by another version of the game: stop before it plays another game.
            desync_step_ = n;
            end_ = EndReason::desync;
            return;
        }
    }
    // Comes after the hashes, so a step that fails its check makes none of its presses due.
    presses_.moment(When::Kind::player_step, n);
    if (ends_with_record_ && !following_ && expected_ > 0 && expects_.next() == nullptr && presses_.exhausted())
        end_ = EndReason::exhausted;
}

// Each call counts as a new question, so it must come once for a question: with the count starting
// at 0, the second call makes the q2 presses due.
void ScriptPlayback::question_polling(Tick, Question) { presses_.moment(When::Kind::question, ++questions_); }

ScriptPlayback::Progress ScriptPlayback::progress() const {
    return {presses_.progress(), expects_.progress(), questions_, last_step_, desync_step_, end_};
}

// Puts back the place in the record, not the record: the hash count, the last hashed step and
// whether it is followed stay as they are, so lines appended since the progress was taken still
// count. An end reached since then is undone with the rest.
void ScriptPlayback::restore(const Progress& p) {
    presses_.restore(p.presses);
    expects_.restore(p.expects);
    questions_ = p.questions;
    last_step_ = p.last_step;
    desync_step_ = p.desync_step;
    end_ = p.end;
}

}  // namespace zumi

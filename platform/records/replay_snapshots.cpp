// SPDX-License-Identifier: MIT
#include "platform/records/replay_snapshots.h"

#include <algorithm>
#include <iterator>

#include "game/flow/flow.h"

namespace zumi {

namespace {
Tick distance(Tick a, Tick b) { return a > b ? a - b : b - a; }
}  // namespace

ReplaySnapshots::ReplaySnapshots(ScriptPlayback& record, Tick spacing)
    : record_(record), start_(record.progress()), spacing_(spacing) {}

const ReplaySnapshots::Kept* ReplaySnapshots::latest_at(Tick t, std::uint64_t step) const {
    const auto after =
        std::upper_bound(kept_.begin(), kept_.end(), t, [](Tick x, const Kept& k) { return x < k.game.now; });
    // Steps only grow with time: the latest that fits is found going back from there.
    for (auto at = after; at != kept_.begin();)
        if (static_cast<std::uint64_t>((--at)->game.player_steps) < step) return &*at;
    return nullptr;
}

EndReason ReplaySnapshots::play(Game& game, std::optional<Tick> to, std::optional<std::uint64_t> before_step) {
    game_ = &game;
    const Kept* from = to || before_step ? latest_at(to.value_or(UINT64_MAX), before_step.value_or(UINT64_MAX)) : nullptr;
    if (from == nullptr) {
        record_.restore(start_);
        return run_program(game);
    }
    record_.restore(from->record);
    restore(game, from->game);
    return resume_program(game);
}

bool ReplaySnapshots::restarts(Tick now, Tick to) const {
    if (to < now) return true;
    const Kept* from = latest_at(to);
    return from != nullptr && from->game.now > now;
}

void ReplaySnapshots::player_step_starting(Tick t) {
    const auto after =
        std::upper_bound(kept_.begin(), kept_.end(), t, [](Tick x, const Kept& k) { return x < k.game.now; });
    // Played again after a jump back, the stretch kept already is not taken twice.
    if (after != kept_.begin() && t - std::prev(after)->game.now < spacing_) return;
    if (after != kept_.end() && after->game.now - t < spacing_) return;
    kept_.insert(after, Kept{snapshot(*game_), record_.progress()});
    thin(t);
}

void ReplaySnapshots::thin(Tick t) {
    // The start stands before the first; the last is kept, as the farthest the replay went.
    std::size_t left = 0;
    Tick before = 0;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        const Tick at = kept_[i].game.now;
        const bool last = i + 1 == kept_.size();
        const Tick gap = last ? 0 : kept_[i + 1].game.now - before;
        if (!last && at != t && gap <= std::max(spacing_, distance(at, t) / distance_share)) continue;
        if (left != i) kept_[left] = std::move(kept_[i]);
        ++left;
        before = at;
    }
    kept_.resize(left);
}

}  // namespace zumi

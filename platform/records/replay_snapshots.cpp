// SPDX-License-Identifier: MIT
#include "platform/records/replay_snapshots.h"

#include <algorithm>
#include <iterator>

#include "game/flow/flow.h"

namespace zumi {

ReplaySnapshots::ReplaySnapshots(ScriptPlayback& record, Tick spacing, std::size_t most)
    : record_(record), start_(record.progress()), spacing_(spacing), most_(std::max<std::size_t>(most, 2)) {}

const ReplaySnapshots::Kept* ReplaySnapshots::latest_at(Tick t) const {
    const auto after =
        std::upper_bound(kept_.begin(), kept_.end(), t, [](Tick x, const Kept& k) { return x < k.game.now; });
    return after == kept_.begin() ? nullptr : &*std::prev(after);
}

EndReason ReplaySnapshots::play(Game& game, std::optional<Tick> to) {
    game_ = &game;
    const Kept* from = to ? latest_at(*to) : nullptr;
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
    // Played again after a jump back, the stretch already kept is not taken twice.
    if (!kept_.empty() && t < kept_.back().game.now + spacing_) return;
    kept_.push_back({snapshot(*game_), record_.progress()});
    if (kept_.size() <= most_) return;
    // Every other one goes, the latest kept.
    std::size_t left = 0;
    for (std::size_t i = kept_.size() % 2 == 0 ? 1 : 0; i < kept_.size(); i += 2) kept_[left++] = std::move(kept_[i]);
    kept_.resize(left);
    spacing_ *= 2;
}

}  // namespace zumi

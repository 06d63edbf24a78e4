// SPDX-License-Identifier: MIT
#pragma once
// A replay's jumps, with no playing of the record again from its start: snapshots of the whole
// game and of the record's progress, taken as the replay plays, at the start of a player step.
// They are dense where the replay plays, one every few seconds of game time, and sparser with
// the distance from it: none nearer to its neighbours than a quarter of that distance. So a
// record of length L keeps fewer than 8 ln(L / spacing) on each side of where it plays (46
// in all at 10 hours, 60 at 100), and a jump back near where it plays goes on from a snapshot
// a few seconds before its landing. A jump
// makes a new game, sets it and the record where a snapshot stood, and plays on from there.
// The terminal and the page both jump so.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/events/events.h"
#include "game/events/listeners.h"
#include "game/state/game.h"
#include "platform/records/press_schedule.h"

namespace zumi {

class ReplaySnapshots final : public Events {
public:
    static constexpr Tick nearest_spacing = 5 * ticks_per_second;
    // Further off, the gap a snapshot may fill is at least its distance over this.
    static constexpr Tick distance_share = 4;

    // record: the replay's, at its start; it is set back with each snapshot.
    explicit ReplaySnapshots(ScriptPlayback& record, Tick spacing = nearest_spacing);
    ReplaySnapshots(const ReplaySnapshots&) = delete;
    ReplaySnapshots& operator=(const ReplaySnapshots&) = delete;

    // The program played in `game`, a new one made as the replay's first: from the start, or
    // from the latest snapshot at or before `to` and before the end of the player step
    // `before_step`. The snapshots are taken of this game.
    EndReason play(Game& game, std::optional<Tick> to, std::optional<std::uint64_t> before_step = std::nullopt);
    // A jump from `now` to `to` is played in a new game: it goes back, or on past a snapshot.
    bool restarts(Tick now, Tick to) const;
    // The listener of the replay's games: the record, then the snapshots.
    Events& listener() { return listeners_; }

    void player_step_starting(Tick t) override;

    std::size_t kept() const { return kept_.size(); }

private:
    struct Kept {
        GameSnapshot game;
        ScriptPlayback::Progress record;
    };
    // The latest snapshot at or before t taken before player step `step` ended, or none.
    const Kept* latest_at(Tick t, std::uint64_t step = UINT64_MAX) const;
    // Those that the ones beside them make needless, seen from t.
    void thin(Tick t);

    ScriptPlayback& record_;
    const ScriptPlayback::Progress start_;
    const Tick spacing_;
    const Game* game_ = nullptr;
    std::vector<Kept> kept_;  // by time
    Listeners listeners_{&record_, this};
};

}  // namespace zumi

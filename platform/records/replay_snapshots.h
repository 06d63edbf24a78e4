// SPDX-License-Identifier: MIT
#pragma once
// A replay's jumps, with no playing of the record again from its start: snapshots of the whole
// game and of the record's progress, taken as the replay plays, at the start of a player step
// every few seconds of game time. When they grow too many, every other one goes and the
// spacing doubles, so that a record of any length keeps a bounded number. A jump makes a new
// game, sets it and the record where the latest snapshot before the landing stood, and plays
// on from there. The terminal and the page both jump so.
#include <cstddef>
#include <optional>
#include <vector>

#include "game/events/events.h"
#include "game/events/listeners.h"
#include "game/state/game.h"
#include "platform/records/press_schedule.h"

namespace zumi {

class ReplaySnapshots final : public Events {
public:
    static constexpr Tick first_spacing = 5 * ticks_per_second;
    static constexpr std::size_t most_kept = 128;

    // record: the replay's, at its start; it is set back with each snapshot.
    explicit ReplaySnapshots(ScriptPlayback& record, Tick spacing = first_spacing, std::size_t most = most_kept);
    ReplaySnapshots(const ReplaySnapshots&) = delete;
    ReplaySnapshots& operator=(const ReplaySnapshots&) = delete;

    // The program played in `game`, a new one made as the replay's first: from the start, or
    // from the latest snapshot at or before `to`. The snapshots are taken of this game.
    EndReason play(Game& game, std::optional<Tick> to);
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
    // The latest snapshot at or before t, or none.
    const Kept* latest_at(Tick t) const;

    ScriptPlayback& record_;
    const ScriptPlayback::Progress start_;
    Tick spacing_;
    const std::size_t most_;
    const Game* game_ = nullptr;
    std::vector<Kept> kept_;  // oldest first
    Listeners listeners_{&record_, this};
};

}  // namespace zumi

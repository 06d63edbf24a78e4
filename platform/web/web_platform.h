// SPDX-License-Identifier: MIT
#pragma once
// The timeline's platform in a web page: the timeline's ticks follow the browser's clock. At
// each wait, the game tells the page that the screen may have changed and yields to the
// browser until the wall time of the tick waited for or a key. While the page
// pauses the game (a hidden tab, the pause button) the clock stands still. The presses are
// the keys typed, or in a replay a record's, each at its own tick; there the keys typed are
// the viewer's: its speed, a step on or back at the pause, jumps of 10 s, the end.
#include <optional>

#include "ground/platform.h"
#include "platform/live/live_presses.h"
#include "platform/live/real_clock.h"

namespace zumi {

class ReplaySnapshots;
class ReplayViewer;
class ScriptPlayback;

// What the page's sound hears of a replay's viewer: its speed, its jumps, its silences.
class ViewedSound {
public:
    virtual ~ViewedSound() = default;
    virtual void set_speed(Tick at, double speed) = 0;
    virtual void leave() = 0;
    virtual void land(Tick at) = 0;
    virtual void hush(bool silent) = 0;
};

// Thrown out of a replay that jumps back, or on past a snapshot: it goes on in a new game from
// the latest snapshot before the landing (or the start), to catch up to it.
struct ReplayJump {};

// Thrown out of a game that the page ends (to start another), or a replay that its viewer
// ends: with q or Esc (status 0), or the break key (130).
struct PageLeft {
    int status;
};

class WebPlatform final : public Platform {
public:
    // record, viewer and snapshots: the presses of a replay, how it is watched and where its
    // jumps go on from, or none for the keys typed.
    WebPlatform(RealClock& ticks, ScriptPlayback* record, ReplayViewer* viewer, const ReplaySnapshots* snapshots,
                ViewedSound& sound);

    Tick next_due(Tick now, Tick until) const override;
    Tick wait(Tick now, Tick due) override;
    int take_presses(Tick t, KeyInput& keyboard) override;
    bool presses_exhausted() const override;
    std::optional<EndReason> run_end() const override;

    // The page's side, called between the game's waits; each wakes the game.
    void type(const Key& key);
    void set_paused(bool paused);
    // The game ends at its next wait, with this status.
    void leave(int status) { left_with_ = status; }

private:
    void view_key(const Key& key);
    void apply_rate();
    // Plays a jump or a step back out with no waiting, and holds after a step: while one runs,
    // the tick to return at once.
    std::optional<Tick> follow_view(Tick now, Tick due);
    // A jump or a step back has reached where it goes: the clock and the sound go on from now.
    void land(Tick now);
    // Held again after a step, and the page told.
    void hold_after_step();
    // What the viewer asks for is played in a new game, from a snapshot (see ReplayJump).
    bool view_restarts(Tick now) const;

    RealClock& ticks_;
    ScriptPlayback* const record_;
    ReplayViewer* const viewer_;
    const ReplaySnapshots* const snapshots_;
    ViewedSound& sound_;
    LivePresses presses_;
    bool paused_ = false;
    int left_with_ = -1;  // the status the game is left with, or -1
};

}  // namespace zumi

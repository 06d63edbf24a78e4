// SPDX-License-Identifier: MIT
#pragma once
// The timeline's platform in a terminal: the timeline's ticks follow the wall clock. At each
// wait, the screen's changed cells are drawn and the game sleeps on the terminal until the
// wall time of the tick waited for or a key. The clock stands still while the game is paused
// (by the player, by a lost focus, by a terminal too small) or suspended, and over any time
// the process stood stopped. The presses are the keys typed, or in a replay a record's, each
// at its own tick; there the keys typed only end the replay. The player's keys to the program
// (pause, suspend, q and Esc for the pause, Space and Enter in the title, and at the pause
// sound and quit) never reach the game. Skipping the title skips only its waits: the game's
// clock goes on the same.
#include <chrono>
#include <deque>
#include <fstream>
#include <optional>
#include <string>

#include "platform/live/live_presses.h"
#include "platform/live/real_clock.h"
#include "game/events/events.h"
#include "ground/timeline.h"
#include "game/input/keys.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/view/pause_panel.h"
#include "platform/view/replay_viewer.h"

namespace zumi {

class Screen;
class FollowedRecord;
class ReplaySnapshots;
class ScriptPlayback;
class Speakers;
class TerminalDisplay;
class TerminalKeys;
class TerminalSession;

// Thrown out of the game when it must stop at once: Ctrl-\ (as SIGQUIT) or a signal; in a
// replay also Ctrl-C (as SIGINT).
struct StopRequest {
    int signal;
};

// Thrown out of a replay whose viewer ends it with q or Esc.
struct ReplayStopped {};

// Thrown out of the game when the player quits at the pause.
struct QuitAtPause {};

// Thrown out of a replay that jumps back, or on past a snapshot: it goes on in a new game
// from the latest snapshot before the landing (or the start), to catch up to it.
struct ReplayJump {};

// Also a listener of a game played (not of a replay): the questions tell where the title ends,
// and the line of hints follows them.
class TerminalPlatform final : public Platform, public Events {
public:
    using clock = std::chrono::steady_clock;

    // record, viewer and snapshots: the presses of a replay, the viewer's hold on it and where
    // its jumps go on from, or none for the keys typed; focus_pause: a lost focus pauses the game. ZUMIDOX_TIMING_LOG names a file
    // that receives a line per wait: now, the tick waited for, the tick returned and the wall
    // time in nanoseconds since the start.
    TerminalPlatform(TerminalSession& session, TerminalDisplay& display, TerminalKeys& keys, RealClock& ticks,
                     Speakers& sound, ScriptPlayback* record, ReplayViewer* viewer,
                     const ReplaySnapshots* snapshots, bool focus_pause);
    // The screen to draw; also looks at the terminal's size for the first time.
    void attach(const Screen& screen);
    // A replay of a record still being written: time waits for its next lines.
    void follow(FollowedRecord& followed) { followed_ = &followed; }

    Tick next_due(Tick now, Tick until) const override;
    Tick wait(Tick now, Tick due) override;
    int take_presses(Tick t, KeyInput& keyboard) override;
    bool presses_exhausted() const override;
    std::optional<EndReason> run_end() const override;

    void question_polling(Tick, Question question) override;
    void question_answered(Tick, Question question, char answer) override;

private:
    // Signals, a new size and the keys typed since the last look.
    void look_at_terminal();
    void take_key(const TypedKey& typed);
    // A new size: the screen drawn anew, or the message that it does not fit.
    void fit_to_size();
    // Whether the screen as it stands fits; a change either way pauses the game.
    void take_fit();
    void hold(bool held, bool panel = true);
    void show_panel();
    // A key at the pause; false when it means nothing there.
    bool pause_key(const Key& key);
    // A key of the viewer of a replay.
    void view_key(const Key& key);
    // The replay's own steps in a wait: a jump or a step back played out, a step ended. While
    // one is played out, the tick to return at once, with no waiting.
    std::optional<Tick> follow_view(Tick now, Tick due);
    // A stretch played with no waiting (a jump, a step back, a title skipped) has come to its
    // end: the clock and the sound go on from now.
    void land(Tick now);
    // What the viewer asks for is played in a new game, from a snapshot (see ReplayJump).
    bool view_restarts() const;
    // The replay's time, speed and keys in the line below the screen.
    void show_view_line(Tick now);
    void apply_rate();
    // The replay's time and speed over the board for a moment, where no line below shows them.
    void show_note();
    void follow_note(Tick now);
    // Space or Enter in a title: its waits are skipped up to the speed question.
    void skip_title();
    // The player's m at the pause.
    void toggle_mute();
    void apply_mute();
    void suspend();
    // Follows a record being written: none when it does not hold the goal yet and the wait
    // looked a while for more lines (the clock standing); else the goal, or an earlier tick
    // when new presses came (the wait is to be asked again).
    std::optional<Tick> wait_for_record(Tick now, Tick goal);
    // Sleeps on the terminal until the deadline (none: until a key or a signal).
    void sleep(std::optional<clock::time_point> deadline);
    // Wall time past `expected` that the game did not see pass is taken out of its clock.
    void forgive_unseen(clock::time_point expected);
    bool blink_shown(clock::time_point t) const;
    clock::time_point next_blink_flip(clock::time_point t) const;
    // Writes now, due, at, the wall time and the wall time `at` was due at (in ns since the
    // start) to the timing log when ZUMIDOX_TIMING_LOG asks for one; returns at.
    Tick log(Tick now, Tick due, Tick at);

    TerminalSession& session_;
    TerminalDisplay& display_;
    TerminalKeys& keys_;
    RealClock& ticks_;
    Speakers& sound_;
    ScriptPlayback* const record_;
    ReplayViewer* const viewer_;
    const ReplaySnapshots* const snapshots_;
    const PausePanel panel_;
    FollowedRecord* followed_ = nullptr;
    bool stalled_ = false;  // the clock stands for the followed record
    LivePresses presses_;
    bool player_muted_ = false;  // the player's m at the pause
    std::string view_line_;
    std::optional<clock::time_point> note_until_;
    const bool focus_pause_;
    const Screen* screen_ = nullptr;
    bool too_small_ = false;
    bool held_ = false;  // paused by the player, or by a lost focus
    bool in_title_;      // a game played, before its speed is asked
    bool skipping_ = false;  // the rest of the title with no wall-clock wait
    clock::time_point seen_;  // the game has seen the wall clock pass up to here
    const clock::time_point start_;
    std::ofstream timing_log_;
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/records/followed_record.h"
#include "platform/records/press_schedule.h"
#include "platform/records/replay_snapshots.h"
#include "game/input/keyboard.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_session.h"
#include "platform/sound/speaker_devices.h"

namespace zumi {

namespace {
// A wait with no end in sight (a question nobody answers) is slept in pieces of this length.
constexpr Tick longest_wait = ticks_per_second * 60;
// How often a replay that waits for its record's next lines looks for them.
constexpr std::chrono::milliseconds record_poll{40};
// A wake this much later than its deadline means the process stood stopped (SIGSTOP); a busy
// machine wakes a sleeper late by far less.
constexpr std::chrono::milliseconds unseen_slack{200};

// A key typed during a replay: q, Esc and the break key end it, the others are not the game's.
void end_replay_on(const Key& key) {
    if (key == keys::printable('q') || key == keys::esc) throw ReplayStopped{};
    if (key.is_break) throw StopRequest{SIGINT};
}

// The line of hints below a screen that has a row to spare: in play, and at "Play again???".
constexpr std::string_view play_hint = "arrow keys steer    p pause    q quit    Ctrl-Z suspend";
constexpr std::string_view answers_hint = "y  another game    n  enough";

// How long a replay's time and speed show over the board after the viewer changes them.
constexpr std::chrono::seconds note_length{1};

}  // namespace

TerminalPlatform::TerminalPlatform(TerminalSession& session, TerminalDisplay& display, TerminalKeys& keys,
                                   RealClock& ticks, Speakers& sound, ScriptPlayback* record, ReplayViewer* viewer,
                                   const ReplaySnapshots* snapshots, bool focus_pause)
    : session_(session), display_(display), keys_(keys), ticks_(ticks), sound_(sound), record_(record),
      viewer_(viewer), snapshots_(snapshots), panel_(viewer != nullptr), presses_(record), player_muted_(sound.device_muted()),
      focus_pause_(focus_pause), in_title_(viewer == nullptr), start_(clock::now()) {
    if (const char* path = std::getenv("ZUMIDOX_TIMING_LOG"); path != nullptr && *path != '\0')
        timing_log_.open(path);
    if (viewer_ != nullptr) apply_rate();
    else display_.set_hint(std::string(play_hint));
}

void TerminalPlatform::attach(const Screen& screen) {
    screen_ = &screen;
    seen_ = clock::now();
    fit_to_size();
}

void TerminalPlatform::fit_to_size() {
    const bool was_too_small = too_small_;
    display_.repaint();
    take_fit();
    if (too_small_ && was_too_small) display_.show_too_small();  // at its new size
}

void TerminalPlatform::take_fit() {
    const bool fits = display_.fits(*screen_);
    if (fits != too_small_) return;
    too_small_ = !fits;
    if (too_small_) {
        ticks_.pause();
        display_.show_too_small();
    } else {
        // Grown back: the game goes on when the player says so.
        hold(true);
        ticks_.resume();
        display_.repaint();
    }
}

void TerminalPlatform::hold(bool held, bool panel) {
    if (viewer_ != nullptr) viewer_->hold(held);
    if (held == held_) return;
    held_ = held;
    if (held) {
        ticks_.pause();
        if (panel) show_panel();
    } else {
        display_.hide_panel();
        ticks_.resume();
    }
}

void TerminalPlatform::show_panel() {
    const PanelSound sound = !sound_.has_device() ? PanelSound::none : player_muted_ ? PanelSound::off : PanelSound::on;
    display_.show_panel(panel_.lines(sound));
}

void TerminalPlatform::suspend() {
    // With nothing to bring the game back, a stop would leave the player without it.
    if (!TerminalSession::can_suspend()) {
        hold(true);
        return;
    }
    ticks_.pause();
    sound_.hush();
    session_.suspend();
    ticks_.resume();
    seen_ = clock::now();
    fit_to_size();
}

void TerminalPlatform::look_at_terminal() {
    if (const int sig = session_.stop_signal(); sig != 0) throw StopRequest{sig};
    if (session_.take_resize()) fit_to_size();
    if (session_.take_continued()) fit_to_size();
    if (session_.take_suspend_request()) suspend();
    while (const std::optional<TypedKey> typed = keys_.next()) take_key(*typed);
    // The keys of a burst all count before a jump goes on from a snapshot.
    if (view_restarts()) throw ReplayJump{};
}

void TerminalPlatform::take_key(const TypedKey& typed) {
    switch (typed.command) {
        case Command::quit: throw StopRequest{SIGQUIT};
        case Command::pause: return hold(!held_);
        case Command::suspend: return suspend();
        case Command::focus_lost:
            if (focus_pause_) hold(true);
            return;
        case Command::none: break;
    }
    if (held_ && pause_key(typed.key)) return;
    if (viewer_ != nullptr) return view_key(typed.key);
    if (held_) return;  // the game is not listening
    // The way out: the pause, which names the quit key. The game never sees them.
    if (panel_.opens(typed.key)) return hold(true);
    if (in_title_ && (typed.key == keys::space || typed.key == keys::enter)) return skip_title();
    if (!too_small_)  // while the game is hidden, keys are not the player's moves
        presses_.type(ticks_.tick_now(), typed.key);
}

bool TerminalPlatform::pause_key(const Key& key) {
    switch (panel_.action(key)) {
        case PauseAction::quit: throw QuitAtPause{};
        case PauseAction::go_on: hold(false); return true;
        case PauseAction::sound: toggle_mute(); return true;
        case PauseAction::step:
            viewer_->step(record_->last_step());
            hold(false);
            show_note();
            return true;
        case PauseAction::step_back:
            viewer_->step_back(record_->last_step());
            if (!viewer_->back_to()) return true;
            sound_.jump_begins();
            hold(false);
            apply_mute();
            show_note();
            return true;
        case PauseAction::none: return false;
    }
    return false;
}

void TerminalPlatform::view_key(const Key& key) {
    if (key == keys::right || key == keys::left) {
        // A pause stays a pause: held again where the jump lands.
        const bool held = viewer_->held();
        viewer_->jump(ticks_.tick_now(), key == keys::right);
        sound_.jump_begins();
        hold(false);
        viewer_->hold(held);
        apply_mute();
        show_note();
    } else if (key == keys::printable('+') || key == keys::printable('=')) {
        viewer_->faster();
        apply_rate();
        show_note();
    } else if (key == keys::printable('-')) {
        viewer_->slower();
        apply_rate();
        show_note();
    } else {
        end_replay_on(key);
    }
}

void TerminalPlatform::apply_rate() {
    ticks_.set_rate(viewer_->rate());
    sound_.speed_changed();
    apply_mute();
}

void TerminalPlatform::show_note() {
    // Where the line below the screen is seen, it tells the same.
    if (display_.has_hint_row()) return;
    note_until_ = clock::now() + note_length;
    display_.show_note({viewer_->position(ticks_.tick_now())});
}

void TerminalPlatform::follow_note(Tick now) {
    if (!note_until_) return;
    if (clock::now() >= *note_until_) {
        note_until_.reset();
        display_.hide_note();
    } else {
        display_.show_note({viewer_->position(now)});
    }
}

void TerminalPlatform::toggle_mute() {
    if (!sound_.has_device()) return;
    player_muted_ = !player_muted_;
    apply_mute();
    show_panel();
}

void TerminalPlatform::apply_mute() {
    // Above its own speed a replay is silent, and so is its catching up, and a skipped title.
    const bool view_silent = viewer_ != nullptr && viewer_->silent();
    if (sound_.has_device()) sound_.mute_device(player_muted_, view_silent || skipping_);
}

bool TerminalPlatform::view_restarts() const {
    if (viewer_ == nullptr) return false;
    if (viewer_->back_to()) return true;
    const std::optional<Tick> landing = viewer_->landing();
    return landing && snapshots_->restarts(ticks_.tick_now(), *landing);
}

void TerminalPlatform::land(Tick now) {
    ticks_.jump_to(now);
    sound_.jump_lands();
    seen_ = clock::now();
    apply_mute();
}

std::optional<Tick> TerminalPlatform::follow_view(Tick now, Tick due) {
    if (const std::optional<Tick> landing = viewer_->landing()) {
        // A wait with no end (a question) stops at the landing all the same.
        if (!viewer_->landed(now)) return std::min(due, *landing);
        land(now);
        if (viewer_->held()) hold(true);
    }
    if (viewer_->back_to()) {
        if (!viewer_->stepped_back(record_->last_step())) return due;
        land(now);
        hold(true, false);
    }
    if (viewer_->stepped(record_->last_step())) hold(true, false);
    return std::nullopt;
}

void TerminalPlatform::show_view_line(Tick now) {
    if (std::string line = viewer_->line(now); line != view_line_) {
        view_line_ = line;
        display_.set_hint(std::move(line));
    }
}

void TerminalPlatform::question_polling(Tick, Question question) {
    if (question == Question::replay) display_.set_hint(std::string(answers_hint));
    if (question == Question::speed) in_title_ = false;
}

void TerminalPlatform::question_answered(Tick, Question question, char answer) {
    if (question != Question::replay) return;
    display_.set_hint(std::string(play_hint));
    in_title_ = answer == 'y' || answer == 'Y';
}

void TerminalPlatform::skip_title() {
    skipping_ = true;
    sound_.jump_begins();
    apply_mute();
}

Tick TerminalPlatform::next_due(Tick now, Tick until) const { return presses_.next_due(now, until); }

Tick TerminalPlatform::wait(Tick now, Tick due) {
    // A replay catching up on a record being written goes no further than it holds.
    if (followed_ != nullptr && viewer_->landing() && !followed_->holds(due, record_->last_step())) viewer_->land_at(now);
    if (viewer_ != nullptr)
        if (const std::optional<Tick> at = follow_view(now, due)) return *at;
    if (skipping_) {
        if (in_title_) return due;
        // At the question: the clock is the wall's again from here.
        skipping_ = false;
        land(now);
    }
    const Tick goal = std::min(due, now + longest_wait);
    forgive_unseen(seen_);
    for (;;) {
        look_at_terminal();
        take_fit();
        if (too_small_) {
            sleep(std::nullopt);
            continue;
        }
        if (followed_ != nullptr && !held_) {
            const std::optional<Tick> held_to = wait_for_record(now, goal);
            if (!held_to) continue;
            if (*held_to < goal) return log(now, due, *held_to);
        }
        if (viewer_ != nullptr) {
            show_view_line(now);
            follow_note(now);
        }
        if (held_) {
            display_.draw(*screen_, true);  // nothing moves, nothing blinks
            sleep(note_until_);
            continue;
        }
        if (const std::optional<Tick> at = presses_.typed_due(now, goal)) return log(now, due, *at);
        const clock::time_point wall = clock::now();
        const clock::time_point deadline = ticks_.wall_time(goal);
        if (wall >= deadline) return log(now, due, goal);
        display_.draw(*screen_, blink_shown(wall));
        // A wake at a blink flip returns nothing new: it only redraws and sleeps on.
        clock::time_point wake = display_.blinking() ? std::min(deadline, next_blink_flip(wall)) : deadline;
        if (note_until_) wake = std::min(wake, *note_until_);
        sleep(wake);
    }
}

std::optional<Tick> TerminalPlatform::wait_for_record(Tick now, Tick goal) {
    const bool came = followed_->read_on(*record_);
    const bool holds = followed_->holds(goal, record_->last_step());
    if (holds || (came && followed_->known() > now)) {
        if (stalled_) ticks_.resume();
        stalled_ = false;
        // New presses: the wait is asked again, for the press now due soonest.
        return holds ? goal : now + 1;
    }
    // The game's clock stands until the record goes on; the screen and keys are looked at.
    if (!stalled_) ticks_.pause();
    stalled_ = true;
    display_.draw(*screen_, blink_shown(clock::now()));
    session_.wait(clock::now() + record_poll);
    seen_ = clock::now();
    return std::nullopt;
}

void TerminalPlatform::sleep(std::optional<clock::time_point> deadline) {
    session_.wait(deadline);
    if (deadline) forgive_unseen(std::max(*deadline, seen_));
    seen_ = clock::now();
}

void TerminalPlatform::forgive_unseen(clock::time_point expected) {
    const clock::duration unseen = clock::now() - expected;
    if (unseen > unseen_slack) ticks_.take_out(unseen);
}

int TerminalPlatform::take_presses(Tick t, KeyInput& keyboard) { return presses_.take(t, keyboard); }

bool TerminalPlatform::presses_exhausted() const { return presses_.exhausted(); }

std::optional<EndReason> TerminalPlatform::run_end() const { return presses_.run_end(); }

bool TerminalPlatform::blink_shown(clock::time_point t) const { return (t - start_) / blink_half % 2 == 0; }

TerminalPlatform::clock::time_point TerminalPlatform::next_blink_flip(clock::time_point t) const {
    return start_ + ((t - start_) / blink_half + 1) * blink_half;
}

Tick TerminalPlatform::log(Tick now, Tick due, Tick at) {
    seen_ = clock::now();
    if (timing_log_.is_open()) {
        const auto since_start = [this](clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(t - start_).count();
        };
        // The wall time of the wake-up, and the one that `at` was due at.
        timing_log_ << now << ' ' << due << ' ' << at << ' ' << since_start(clock::now()) << ' '
                    << since_start(ticks_.wall_time(at)) << '\n';
    }
    return at;
}

}  // namespace zumi

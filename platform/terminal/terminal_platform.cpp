// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/records/press_schedule.h"
#include "game/input/keyboard.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_session.h"
#include "platform/sound/speaker_devices.h"

namespace zumi {

namespace {
// A wait with no end in sight (a question nobody answers) is slept in pieces of this length.
constexpr Tick longest_wait = ticks_per_second * 60;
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

bool is_letter(const Key& key, char lower) {
    return key == keys::printable(lower) || key == keys::printable(static_cast<char>(lower - 'a' + 'A'));
}
}  // namespace

TerminalPlatform::TerminalPlatform(TerminalSession& session, TerminalDisplay& display, TerminalKeys& keys,
                                   RealClock& ticks, Speakers& sound, ScriptPlayback* record, ReplayView* view,
                                   bool focus_pause)
    : session_(session), display_(display), keys_(keys), ticks_(ticks), sound_(sound), record_(record),
      view_(view), presses_(record), player_muted_(sound.device_muted()), focus_pause_(focus_pause),
      in_title_(view == nullptr), start_(clock::now()) {
    if (const char* path = std::getenv("ZUMIDOX_TIMING_LOG"); path != nullptr && *path != '\0')
        timing_log_.open(path);
    if (view_ != nullptr) set_speed(view_->speed);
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
    if (view_ != nullptr) view_->held = held;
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
    std::vector<std::string> lines = {"Paused", ""};
    if (record_ == nullptr) lines.emplace_back("arrow keys  steer");
    lines.emplace_back(view_ != nullptr ? "p           go on" : "p Esc       go on");
    if (view_ != nullptr) {
        lines.emplace_back(".           a step");
        lines.emplace_back("- +         slower, faster");
        lines.emplace_back("left right  10 s back, on");
    }
    if (!sound_.has_device()) lines.emplace_back("m           (no sound)");
    else lines.emplace_back(player_muted_ ? "m           sound on" : "m           sound off");
    lines.emplace_back("q           quit");
    lines.emplace_back("Ctrl-Z      suspend");
    lines.emplace_back("Ctrl-\\      quit at once");
    display_.show_panel(std::move(lines));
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
    if (view_ != nullptr) return view_key(typed.key);
    if (held_) {
        if (is_letter(typed.key, 'q')) throw QuitAtPause{};
        if (typed.key == keys::esc) return hold(false);
        if (is_letter(typed.key, 'm')) toggle_mute();
        return;  // the game is not listening
    }
    // The way out: the pause, which names the quit key. The game never sees them.
    if (is_letter(typed.key, 'q') || typed.key == keys::esc) return hold(true);
    if (in_title_ && (typed.key == keys::space || typed.key == keys::enter)) return skip_title();
    if (!too_small_)  // while the game is hidden, keys are not the player's moves
        presses_.type(ticks_.tick_now(), typed.key);
}

void TerminalPlatform::view_key(const Key& key) {
    const Tick jump = 10 * ticks_per_second;
    if (key == keys::right || key == keys::left) {
        // A jump lands where it lands paused or not; the clock is the view's again after it.
        const bool held = held_;
        const Tick now = ticks_.tick_now();
        sound_.jump_begins();
        hold(false);
        view_->held = held;
        view_->catch_up = key == keys::right ? now + jump : std::max<Tick>(now, jump) - jump;
        if (key == keys::left) throw ReplayJump{};
        apply_mute();
    } else if (key == keys::printable('+') || key == keys::printable('=')) {
        set_speed(std::min(view_->speed + 1, std::size(replay_speeds) - 1));
    } else if (key == keys::printable('-')) {
        set_speed(view_->speed > 0 ? view_->speed - 1 : 0);
    } else if (key == keys::printable('.') && held_) {
        view_->step_from = record_->last_step();
        hold(false);
    } else if (held_ && is_letter(key, 'm')) {
        toggle_mute();
    } else if (held_ && is_letter(key, 'q')) {
        throw QuitAtPause{};
    } else {
        end_replay_on(key);
    }
}

void TerminalPlatform::set_speed(std::size_t speed) {
    view_->speed = speed;
    ticks_.set_rate(replay_speeds[speed]);
    sound_.speed_changed();
    apply_mute();
}

void TerminalPlatform::toggle_mute() {
    if (!sound_.has_device()) return;
    player_muted_ = !player_muted_;
    apply_mute();
    show_panel();
}

void TerminalPlatform::apply_mute() {
    // Above its own speed a replay is silent, and so is its catching up, and a skipped title.
    const bool view_silent = view_ != nullptr && (replay_speeds[view_->speed] > 1 || view_->catch_up);
    if (sound_.has_device()) sound_.mute_device(player_muted_ || view_silent || skipping_);
}

bool TerminalPlatform::follow_view(Tick now) {
    if (view_->catch_up) {
        if (now < *view_->catch_up) return true;
        view_->catch_up.reset();
        ticks_.jump_to(now);
        sound_.jump_lands();
        seen_ = clock::now();
        apply_mute();
        if (view_->held) hold(true);
    }
    if (view_->step_from && record_->last_step() > *view_->step_from) {
        view_->step_from.reset();
        hold(true, false);
    }
    return false;
}

void TerminalPlatform::show_view_line(Tick now) {
    const Tick s = now / ticks_per_second;
    char line[96];
    std::snprintf(line, sizeof line, "%llu:%02llu  x%g%s   - + speed   left right 10 s   p pause%s   q end",
                  static_cast<unsigned long long>(s / 60), static_cast<unsigned long long>(s % 60),
                  replay_speeds[view_->speed], held_ ? "  paused" : "", held_ ? "   . step" : "");
    if (line != view_line_) {
        view_line_ = line;
        display_.set_hint(view_line_);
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
    if (view_ != nullptr && follow_view(now)) return due;
    if (skipping_) {
        if (in_title_) return due;
        // At the question: the clock is the wall's again from here.
        skipping_ = false;
        ticks_.jump_to(now);
        sound_.jump_lands();
        seen_ = clock::now();
        apply_mute();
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
        if (view_ != nullptr) show_view_line(now);
        if (held_) {
            display_.draw(*screen_, true);  // nothing moves, nothing blinks
            sleep(std::nullopt);
            continue;
        }
        if (const std::optional<Tick> at = presses_.typed_due(now, goal)) return log(now, due, *at);
        const clock::time_point wall = clock::now();
        const clock::time_point deadline = ticks_.wall_time(goal);
        if (wall >= deadline) return log(now, due, goal);
        display_.draw(*screen_, blink_shown(wall));
        // A wake at a blink flip returns nothing new: it only redraws and sleeps on.
        sleep(display_.blinking() ? std::min(deadline, next_blink_flip(wall)) : deadline);
    }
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

#include "platform/terminal/terminal_platform.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "platform/headless/press_schedule.h"
#include "game/input/keyboard.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_session.h"

namespace zumi {

namespace {
// A wait with no end in sight (a question nobody answers) is slept in pieces of this length.
constexpr Tick longest_wait = ticks_per_second * 60;

// A key typed during a replay: q, Esc and the break key end it, the others are not the game's.
void end_replay_on(const Key& key) {
    if (key == keys::printable('q') || key == keys::esc) throw ReplayStopped{};
    if (key.is_break) throw StopRequest{SIGINT};
}
}  // namespace

TerminalPlatform::TerminalPlatform(TerminalSession& session, TerminalDisplay& display, TerminalKeys& keys,
                                   RealClock& ticks, ScriptPlayback* record)
    : session_(session), display_(display), keys_(keys), ticks_(ticks), record_(record), start_(clock::now()) {
    if (const char* path = std::getenv("ZUMIDOX_TIMING_LOG"); path != nullptr && *path != '\0')
        timing_log_.open(path);
}

void TerminalPlatform::attach(const Screen& screen) {
    screen_ = &screen;
    fit_to_size();
}

void TerminalPlatform::fit_to_size() {
    if (!display_.fits()) {
        display_.show_too_small();
        if (!paused_) ticks_.pause();
        paused_ = true;
        return;
    }
    display_.repaint();
    if (paused_) ticks_.resume();
    paused_ = false;
}

void TerminalPlatform::look_at_terminal() {
    if (const int sig = session_.stop_signal(); sig != 0) throw StopRequest{sig};
    if (session_.take_resize()) fit_to_size();
    while (const std::optional<TypedKey> typed = keys_.next()) {
        if (typed->quit) throw StopRequest{SIGQUIT};
        if (record_ != nullptr)
            end_replay_on(typed->key);
        else if (!paused_)  // while the game is hidden, keys are not the player's moves
            typed_.push_back(Typed{ticks_.tick_now(), typed->key});
    }
}

// A key typed is due at once; a record's press at its own tick.
Tick TerminalPlatform::next_due(Tick now, Tick until) const {
    if (!typed_.empty()) return std::clamp(typed_.front().stamp, now + 1, until);
    return record_ != nullptr ? record_->next_due(now, until) : until;
}

Tick TerminalPlatform::wait(Tick now, Tick due) {
    const Tick goal = std::min(due, now + longest_wait);
    for (;;) {
        look_at_terminal();
        if (paused_) {
            session_.wait(std::nullopt);
            continue;
        }
        if (!typed_.empty()) return log(now, due, std::clamp(typed_.front().stamp, now + 1, goal));
        const clock::time_point wall = clock::now();
        const clock::time_point deadline = ticks_.wall_time(goal);
        if (wall >= deadline) return log(now, due, goal);
        display_.draw(*screen_, blink_shown(wall));
        // A wake at a blink flip returns nothing new: it only redraws and sleeps on.
        session_.wait(display_.blinking() ? std::min(deadline, next_blink_flip(wall)) : deadline);
    }
}

int TerminalPlatform::take_presses(Tick t, KeyInput& keyboard) {
    if (record_ != nullptr) return record_->take(t, keyboard);
    int taken = 0;
    while (!typed_.empty() && typed_.front().stamp <= t) {
        keyboard.press(typed_.front().key);
        typed_.pop_front();
        ++taken;
    }
    return taken;
}

bool TerminalPlatform::presses_exhausted() const { return record_ != nullptr && record_->exhausted(); }

std::optional<EndReason> TerminalPlatform::run_end() const {
    return record_ != nullptr ? record_->run_end() : std::nullopt;
}

bool TerminalPlatform::blink_shown(clock::time_point t) const { return (t - start_) / blink_half % 2 == 0; }

TerminalPlatform::clock::time_point TerminalPlatform::next_blink_flip(clock::time_point t) const {
    return start_ + ((t - start_) / blink_half + 1) * blink_half;
}

Tick TerminalPlatform::log(Tick now, Tick due, Tick at) {
    if (timing_log_.is_open()) {
        const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start_).count();
        timing_log_ << now << ' ' << due << ' ' << at << ' ' << wall << '\n';
    }
    return at;
}

}  // namespace zumi

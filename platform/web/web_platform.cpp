// SPDX-License-Identifier: MIT
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>

#include "game/input/keys.h"
#include "platform/records/press_schedule.h"
#include "platform/records/replay_snapshots.h"
#include "platform/view/replay_viewer.h"

namespace zumi {

namespace {

// A wait with no end in sight (a question nobody answers) is slept in pieces of this length.
constexpr Tick longest_wait = ticks_per_second * 60;

// Tells the page that the screen may have changed, then yields to the browser for `ms`
// milliseconds (for ever when negative), or until the page wakes the game.
EM_ASYNC_JS(void, yield_to_page, (double ms), {
    Module['zumidoxWaiting']();
    await new Promise((resolve) => {
        const timer = ms < 0 ? 0 : setTimeout(resolve, Math.min(ms, 2147483647));
        Module['zumidoxWake'] = () => {
            clearTimeout(timer);
            resolve();
        };
    });
    Module['zumidoxWake'] = () => {};
});

// Tells the page that a step asked for at the pause has been made: the replay is held again.
EM_JS(void, tell_page_held, (), { Module['zumidoxHeld'](); });

}  // namespace

WebPlatform::WebPlatform(RealClock& ticks, ScriptPlayback* record, ReplayViewer* viewer,
                         const ReplaySnapshots* snapshots, ViewedSound& sound)
    : ticks_(ticks), record_(record), viewer_(viewer), snapshots_(snapshots), sound_(sound), presses_(record) {
    // The viewer outlives this platform, so a speed chosen before a jump is set again on the new
    // game's clock and sound.
    if (viewer_ != nullptr) apply_rate();
}

Tick WebPlatform::next_due(Tick now, Tick until) const { return presses_.next_due(now, until); }

// May return before `due`: at a key typed, at a landing, or after longest_wait; the tick returned
// says how far the wait got.
Tick WebPlatform::wait(Tick now, Tick due) {
    if (viewer_ != nullptr)
        if (const std::optional<Tick> at = follow_view(now, due)) return *at;
    const Tick goal = std::min(due, now + longest_wait);
    for (;;) {
        // Checked anew after each yield, since the page may have changed anything meanwhile.
        // Leaving comes before the pause, or a paused game could not be ended.
        if (left_with_ >= 0) throw PageLeft{left_with_};
        if (view_restarts(now)) throw ReplayJump{};
        // Returning without moving on lets the next wait reach follow_view, which plays the jump
        // out.
        if (viewer_ != nullptr && viewer_->landing()) return now;  // a jump on, asked for meanwhile
        if (paused_) {
            yield_to_page(-1);
            continue;
        }
        if (const std::optional<Tick> at = presses_.typed_due(now, goal)) return *at;
        const auto left = ticks_.wall_time(goal) - RealClock::clock::now();
        if (left <= RealClock::clock::duration::zero()) return goal;
        yield_to_page(std::chrono::duration<double, std::milli>(left).count());
    }
}

int WebPlatform::take_presses(Tick t, KeyInput& keyboard) { return presses_.take(t, keyboard); }

bool WebPlatform::presses_exhausted() const { return presses_.exhausted(); }

std::optional<EndReason> WebPlatform::run_end() const { return presses_.run_end(); }

// Asked only once follow_view has let the wait through, so a new game still catching up to its
// target does not throw ReplayJump again.
bool WebPlatform::view_restarts(Tick now) const {
    if (viewer_ == nullptr) return false;
    if (viewer_->back_to()) return true;
    const std::optional<Tick> landing = viewer_->landing();
    return landing && snapshots_->restarts(now, *landing);
}

// The viewer has to have cleared its target first: silent() is read here, and would otherwise keep
// the sound hushed after the landing.
void WebPlatform::land(Tick now) {
    ticks_.jump_to(now);
    sound_.land(now);
    sound_.hush(viewer_->silent());
}

void WebPlatform::hold_after_step() {
    set_paused(true);
    tell_page_held();
}

std::optional<Tick> WebPlatform::follow_view(Tick now, Tick due) {
    if (const std::optional<Tick> landing = viewer_->landing()) {
        // Never past the landing: with due 500 and landing 300 the wait returns 300, so the jump
        // ends on its exact tick.
        if (!viewer_->landed(now)) return std::min(due, *landing);
        land(now);
    }
    if (viewer_->back_to()) {
        // Steps are counted by the record, not by ticks, so the game runs from due to due until
        // the step wanted is the last one.
        if (!viewer_->stepped_back(record_->last_step())) return due;
        land(now);
        hold_after_step();
    }
    // No tick is returned after a step: the wait goes on into its loop and sleeps there in the
    // pause just set.
    if (viewer_->stepped(record_->last_step())) hold_after_step();
    return std::nullopt;
}

void WebPlatform::view_key(const Key& key) {
    if (key == keys::right || key == keys::left) {
        viewer_->jump(ticks_.tick_now(), key == keys::right);
        // Silenced at once, before the game wakes to play the jump; land() decides later whether
        // sound comes back.
        sound_.leave();
        sound_.hush(true);
    } else if (key == keys::printable('+') || key == keys::printable('=')) {
        viewer_->faster();
        apply_rate();
    } else if (key == keys::printable('-')) {
        viewer_->slower();
        apply_rate();
    } else if (key == keys::printable('.') && paused_) {
        viewer_->step(record_->last_step());
    } else if (key == keys::printable(',') && paused_) {
        viewer_->step_back(record_->last_step());
        // At the first step there is nothing to go back to, so no landing would follow to lift the
        // hush.
        if (viewer_->back_to()) {
            sound_.leave();
            sound_.hush(true);
        }
    } else if (key == keys::printable('q') || key == keys::esc) {
        leave(0);
    } else if (key.is_break) {
        leave(130);
    }
}

void WebPlatform::apply_rate() {
    ticks_.set_rate(viewer_->rate());
    sound_.set_speed(ticks_.tick_now(), viewer_->rate());
    // Going from x1 to x2 silences the sound, and going back to x1 lets it be heard, unless a jump
    // is still under way.
    sound_.hush(viewer_->silent());
}

void WebPlatform::type(const Key& key) {
    // A replay's keys go through even while paused, as the step keys work only then.
    if (record_ != nullptr) {
        view_key(key);
    } else if (!paused_) {  // while the game is paused, keys are not the player's moves
        presses_.type(ticks_.tick_now(), key);
    }
}

void WebPlatform::set_paused(bool paused) {
    // Before the early return, because the viewer may still hold a pause from an earlier platform
    // while this one starts unpaused.
    if (viewer_ != nullptr) viewer_->hold(paused);
    if (paused == paused_) return;
    paused_ = paused;
    if (paused)
        ticks_.pause();
    else
        ticks_.resume();
}

}  // namespace zumi

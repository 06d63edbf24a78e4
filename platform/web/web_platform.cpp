// SPDX-License-Identifier: MIT
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>

#include "game/input/keys.h"
#include "platform/records/press_schedule.h"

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

}  // namespace

WebPlatform::WebPlatform(RealClock& ticks, ScriptPlayback* record)
    : ticks_(ticks), record_(record), presses_(record) {}

Tick WebPlatform::next_due(Tick now, Tick until) const { return presses_.next_due(now, until); }

Tick WebPlatform::wait(Tick now, Tick due) {
    const Tick goal = std::min(due, now + longest_wait);
    for (;;) {
        if (left_with_ >= 0) throw PageLeft{left_with_};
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

void WebPlatform::type(const Key& key) {
    if (record_ != nullptr) {
        if (key == keys::printable('q') || key == keys::esc) leave(0);
        if (key.is_break) leave(130);
    } else if (!paused_) {  // while the game is paused, keys are not the player's moves
        presses_.type(ticks_.tick_now(), key);
    }
}

void WebPlatform::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused)
        ticks_.pause();
    else
        ticks_.resume();
}

}  // namespace zumi

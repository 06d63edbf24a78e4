#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>

#include "game/input/keys.h"
#include "platform/headless/press_schedule.h"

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

WebPlatform::WebPlatform(RealClock& ticks, ScriptPlayback* record) : ticks_(ticks), record_(record) {}

// A key typed is due at once; a record's press at its own tick.
Tick WebPlatform::next_due(Tick now, Tick until) const {
    if (!typed_.empty()) return std::clamp(typed_.front().stamp, now + 1, until);
    return record_ != nullptr ? record_->next_due(now, until) : until;
}

Tick WebPlatform::wait(Tick now, Tick due) {
    const Tick goal = std::min(due, now + longest_wait);
    for (;;) {
        if (left_with_ >= 0) throw PageLeft{left_with_};
        if (paused_) {
            yield_to_page(-1);
            continue;
        }
        if (!typed_.empty()) return std::clamp(typed_.front().stamp, now + 1, goal);
        const auto left = ticks_.wall_time(goal) - RealClock::clock::now();
        if (left <= RealClock::clock::duration::zero()) return goal;
        yield_to_page(std::chrono::duration<double, std::milli>(left).count());
    }
}

int WebPlatform::take_presses(Tick t, KeyInput& keyboard) {
    if (record_ != nullptr) return record_->take(t, keyboard);
    int taken = 0;
    while (!typed_.empty() && typed_.front().stamp <= t) {
        keyboard.press(typed_.front().key);
        typed_.pop_front();
        ++taken;
    }
    return taken;
}

bool WebPlatform::presses_exhausted() const { return record_ != nullptr && record_->exhausted(); }

std::optional<EndReason> WebPlatform::run_end() const {
    return record_ != nullptr ? record_->run_end() : std::nullopt;
}

void WebPlatform::type(const Key& key) {
    if (record_ != nullptr) {
        if (key == keys::printable('q') || key == keys::esc) leave(0);
        if (key.is_break) leave(130);
    } else if (!paused_) {  // while the game is paused, keys are not the player's moves
        typed_.push_back(Typed{ticks_.tick_now(), key});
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

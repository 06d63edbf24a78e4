// SPDX-License-Identifier: MIT
#pragma once
// Where the timeline's ticks fall on the wall clock, for the devices that run in real time:
// the terminal sleeps until a tick's wall time, the speaker places samples by it. While the
// game is paused (a terminal too small) the ticks stand still and the mapping shifts; a replay
// may run them faster or slower than the wall clock, or jump.
#include <atomic>
#include <chrono>

#include "ground/timeline.h"

namespace zumi {

class RealClock {
public:
    using clock = std::chrono::steady_clock;

    RealClock() : origin_ns_(now_ns()) {}

    // A tick too far off to be reached (a wait for a key with no end) stands at the far future.
    clock::time_point wall_time(Tick t) const {
        constexpr long double far = 1e17L;  // about three years, in nanoseconds
        const long double offset = ns_of(t, rate_.load());
        const auto ns = origin_ns_.load() + static_cast<std::int64_t>(offset < far ? offset : far);
        return clock::time_point(std::chrono::nanoseconds(ns));
    }

    // The tick that stands at wall time w (0 before the origin). While paused, the tick at
    // which the pause began.
    Tick tick_at(clock::time_point w) const {
        // The audio thread reads while the game's thread may pause or resume: the two values
        // are taken again until no change came between them.
        Tick frozen;
        std::int64_t origin;
        double rate;
        for (;;) {
            const unsigned before = changes_.load();
            frozen = frozen_.load();
            origin = origin_ns_.load();
            rate = rate_.load();
            if (before % 2 == 0 && changes_.load() == before) break;
        }
        if (frozen != 0) return frozen - 1;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(w.time_since_epoch()).count() - origin;
        return ns <= 0 ? 0 : static_cast<Tick>(static_cast<long double>(ns) * rate * ticks_per_second / 1e9L);
    }
    Tick tick_now() const { return tick_at(clock::now()); }

    // A pause of the game: the time it lasts is taken out of the mapping. Pauses may nest;
    // the time counts from the outermost.
    void pause() {
        if (pauses_++ > 0) return;
        paused_at_ns_ = now_ns();
        const Tick frozen = tick_now() + 1;
        ++changes_;
        frozen_.store(frozen);
        ++changes_;
    }
    void resume() {
        if (pauses_ == 0 || --pauses_ > 0) return;
        ++changes_;
        origin_ns_.fetch_add(now_ns() - paused_at_ns_);
        frozen_.store(0);
        ++changes_;
    }

    // Wall time that passed unseen by the game (the process stood stopped) is taken out of the
    // mapping after the fact, as a pause of that length would have been.
    void take_out(std::chrono::nanoseconds unseen) {
        if (pauses_ > 0) return;
        ++changes_;
        origin_ns_.fetch_add(unseen.count());
        ++changes_;
    }

    // Ticks go `rate` times as fast as the wall clock (a replay watched faster or slower); the
    // tick that stands now stays where it is.
    void set_rate(double rate) { place(tick_now(), rate); }
    // The tick that stands now becomes t (a replay that jumps).
    void jump_to(Tick t) { place(t, rate_.load()); }
    double rate() const { return rate_.load(); }

private:
    static long double ns_of(Tick t, double rate) {
        return static_cast<long double>(t) * 1e9L / ticks_per_second / rate;
    }
    // The mapping made anew so that tick t stands now (or, while paused, at the pause's start).
    void place(Tick t, double rate) {
        const std::int64_t at = pauses_ > 0 ? paused_at_ns_ : now_ns();
        ++changes_;
        rate_.store(rate);
        origin_ns_.store(at - static_cast<std::int64_t>(ns_of(t, rate)));
        if (pauses_ > 0) frozen_.store(t + 1);
        ++changes_;
    }
    static std::int64_t now_ns() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now().time_since_epoch()).count();
    }

    std::atomic<std::int64_t> origin_ns_;
    std::atomic<Tick> frozen_{0};  // while paused, the tick that stands, plus 1; else 0
    std::atomic<double> rate_{1.0};
    std::atomic<unsigned> changes_{0};  // odd while the mapping changes
    // Touched by the game's thread only.
    std::int64_t paused_at_ns_ = 0;
    int pauses_ = 0;
};

}  // namespace zumi

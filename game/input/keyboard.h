// SPDX-License-Identifier: MIT
#pragma once
// Key traps and their events, the buffer of typed keys, polling and the break flag.
// Presses arrive from the platform through press(); handlers run only in
// deliver_pending_event(), one per step boundary, on the game's side.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/input/keys.h"
#include "ground/platform.h"

namespace zumi {

// The trap numbers of the keys that have one: F1 to F10 are 1 to 10, the arrows 11 to 14.
namespace trap {
inline constexpr int up = 11, left = 12, right = 13, down = 14;
}  // namespace trap

class Keyboard final : public KeyInput {
public:
    using Handler = std::function<void()>;
    static constexpr int trap_count = 14;
    static constexpr std::size_t buffer_size = 15;

    // The keyboard side: a press, taken by its trap, the break flag or the key buffer.
    void press(const Key& key) override;
    // Run when the break key is pressed (the sound is cut off there).
    void on_break(std::function<void()> hook) { break_hook_ = std::move(hook); }
    // Told of every press as the keyboard side takes it (the records of the game keep them);
    // each hook added is told in turn.
    void on_press(std::function<void(const Key&)> hook) { press_hooks_.push_back(std::move(hook)); }

    void enable_key_event(int n);
    void set_key_handler(int n, Handler handler);
    void deliver_pending_event() override;
    bool event_waiting() const override { return !queue_.empty(); }

    // "" when nothing waits, one character, or code 0 and the scan code of an extended key.
    std::string poll_key();
    void clear_buffer() { buffer_.clear(); }

    // The sound side's look at the break key: true once per press, and the flag is cleared.
    bool take_break();

    // The traps' flags, the events waiting and the keys typed, without the handlers and hooks,
    // which a game binds for itself.
    struct Flags {
        bool on = false;
        bool held = false;
        bool pending = false;
        bool queued = false;
        bool operator==(const Flags&) const = default;
    };
    struct Snapshot {
        std::array<Flags, trap_count> traps{};
        std::vector<int> queue;
        std::vector<Key> buffer;
        bool break_flag = false;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot& s);

private:
    struct Trap : Flags {
        Handler handler;
    };
    void enqueue(int n);
    Trap& trap(int n) { return traps_[static_cast<std::size_t>(n - 1)]; }

    std::array<Trap, trap_count> traps_{};
    std::deque<int> queue_;
    std::deque<Key> buffer_;
    bool break_flag_ = false;
    std::function<void()> break_hook_;
    std::vector<std::function<void(const Key&)>> press_hooks_;
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/input/keyboard.h"

#include "ground/program_end.h"

namespace zumi {

namespace {
// The trap number of a scan code, or 0.
int trap_of(std::uint8_t scan) {
    // Function keys 1 to 10 have trap numbers 1 to 10.
    for (int n = 1; n <= 10; ++n)
        if (scan == keys::function(n).scan) return n;
    switch (scan) {
        case keys::up.scan: return trap::up;
        case keys::left.scan: return trap::left;
        case keys::right.scan: return trap::right;
        case keys::down.scan: return trap::down;
        default: return 0;
    }
}
}  // namespace

// A press goes one of three ways: a break sets a flag, a key whose trap is on becomes an event,
// and the rest wait in the buffer for poll_key. The press hooks hear it first, whichever way it
// goes.
void Keyboard::press(const Key& key) {
    for (const auto& hook : press_hooks_) hook(key);
    if (key.is_break) {
        break_flag_ = true;
        if (break_hook_) break_hook_();
        return;
    }
    if (const int n = trap_of(key.scan); n != 0 && trap(n).on) {
        Trap& t = trap(n);
        if (t.pending) return;  // repeated presses merge into one event
        t.pending = true;
        // While the handler runs, the press is only marked pending; deliver_pending_event queues
        // it afterwards.
        if (!t.held && t.handler) enqueue(n);
        return;
    }
    // When the buffer is full the new press is dropped and the older ones stay.
    if (buffer_.size() < buffer_size) buffer_.push_back(key);
}

void Keyboard::enqueue(int n) {
    Trap& t = trap(n);
    // Keeps each trap to one queue entry, however many callers ask.
    if (t.queued) return;
    t.queued = true;
    queue_.push_back(n);
}

void Keyboard::enable_key_event(int n) {
    if (n < 0 || n > trap_count) illegal_function_call();
    // 0 stands for every trap.
    const int first = n == 0 ? 1 : n;
    const int last = n == 0 ? trap_count : n;
    for (int k = first; k <= last; ++k) {
        Trap& t = trap(k);
        t.on = true;
        t.held = false;
        if (t.pending && t.handler) enqueue(k);
    }
}

void Keyboard::set_key_handler(int n, Handler handler) {
    // Only the low byte counts: 257 means trap 1, while 256 becomes 0 and is refused.
    n &= 0xFF;
    if (n < 1 || n > trap_count) illegal_function_call();
    Trap& t = trap(n);
    t.handler = std::move(handler);
    if (t.pending && t.on && !t.held) enqueue(n);
}

void Keyboard::deliver_pending_event() {
    if (queue_.empty()) return;
    const int n = queue_.front();
    queue_.pop_front();
    Trap& t = trap(n);
    // Cleared before the handler runs, so a press made meanwhile counts as a new event; held keeps
    // it out of the queue until the handler returns.
    t.queued = false;
    t.pending = false;
    t.held = true;
    t.handler();
    if (t.on) {
        t.held = false;
        if (t.pending) enqueue(n);
    }
}

std::string Keyboard::poll_key() {
    if (break_flag_) {
        break_flag_ = false;
        return std::string(1, '\x03');
    }
    if (buffer_.empty()) return {};
    const Key key = buffer_.front();
    buffer_.pop_front();
    if (key.character != 0) return std::string(1, static_cast<char>(key.character));
    // A key without a character gives two: a zero, then its scan code.
    return std::string{'\0', static_cast<char>(key.scan)};
}

// Takes the trap flags, both queues and the break flag, but no handlers or hooks.
Keyboard::Snapshot Keyboard::snapshot() const {
    Snapshot s{{}, {queue_.begin(), queue_.end()}, {buffer_.begin(), buffer_.end()}, break_flag_};
    for (std::size_t i = 0; i < traps_.size(); ++i) s.traps[i] = traps_[i];
    return s;
}

// Handlers are left as they are, so they must be bound before a restored event is delivered.
void Keyboard::restore(const Snapshot& s) {
    for (std::size_t i = 0; i < traps_.size(); ++i) static_cast<Flags&>(traps_[i]) = s.traps[i];
    queue_.assign(s.queue.begin(), s.queue.end());
    buffer_.assign(s.buffer.begin(), s.buffer.end());
    break_flag_ = s.break_flag;
}

// Shares its flag with poll_key: whichever asks first uses up the break.
bool Keyboard::take_break() {
    const bool set = break_flag_;
    break_flag_ = false;
    return set;
}

}  // namespace zumi

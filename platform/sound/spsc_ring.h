// SPDX-License-Identifier: MIT
#pragma once
// A fixed ring between one producing and one consuming thread: neither ever waits for the
// other, takes a lock or allocates.
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace zumi {

template <typename T, std::size_t N>
class SpscRing {
    static_assert(N > 0 && (N & (N - 1)) == 0, "a power of two, so the counters may wrap");
    static_assert(std::atomic<std::size_t>::is_always_lock_free);

public:
    // The producer's side. False when the ring is full.
    bool push(const T& value) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == N) return false;
        slots_[tail % N] = value;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // The consumer's side.
    std::optional<T> pop() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
        T value = slots_[head % N];
        head_.store(head + 1, std::memory_order_release);
        return value;
    }

private:
    std::array<T, N> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// One line of the trace, put together in place and handed to the stream in one write when it
// goes out of scope: a run prints hundreds of thousands of them, and formatting each number
// through the stream cost more than playing the game.
#include <array>
#include <charconv>
#include <concepts>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "ground/hex_digits.h"

namespace zumi {

// A 64-bit value written as its 16 hexadecimal digits, as a cell hash is.
struct Hex64 {
    std::uint64_t value;
};

class TraceLine {
public:
    explicit TraceLine(std::ostream& out) : out_(out) {}
    TraceLine(const TraceLine&) = delete;
    TraceLine& operator=(const TraceLine&) = delete;
    ~TraceLine() {
        *end_++ = '\n';  // room for it is always kept
        // Straight into the stream's buffer: its sink keeps any failure of the write.
        out_.rdbuf()->sputn(text_.data(), end_ - text_.data());
    }

    TraceLine& operator<<(char c) { return *this << std::string_view(&c, 1); }
    TraceLine& operator<<(std::string_view s) {
        if (s.size() >= room()) throw std::length_error("trace line too long");
        std::memcpy(end_, s.data(), s.size());
        end_ += s.size();
        return *this;
    }
    TraceLine& operator<<(Hex64 h) {
        if (room() <= 16) throw std::length_error("trace line too long");
        write_hex64(end_, h.value);
        end_ += 16;
        return *this;
    }
    template <std::integral Number>
        requires(!std::same_as<Number, char> && !std::same_as<Number, bool>)
    TraceLine& operator<<(Number n) {
        // Most of a trace's numbers have a few digits: those skip the general conversion.
        constexpr int most = 9999;
        if (room() > 6 && std::cmp_greater_equal(n, -most) && std::cmp_less_equal(n, most)) {
            if (std::cmp_greater_equal(n, 0)) return put_small(static_cast<unsigned>(n));
            *end_++ = '-';
            return put_small(static_cast<unsigned>(-static_cast<long long>(n)));
        }
        const auto [after, fault] = std::to_chars(end_, end_ + room() - 1, n);
        if (fault != std::errc()) throw std::length_error("trace line too long");
        end_ = after;
        return *this;
    }

private:
    // v below 10000, with room for it.
    TraceLine& put_small(unsigned v) {
        static constexpr char pairs[] =
            "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
            "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
            "888990919293949596979899";
        const auto pair = [&](unsigned two) {
            std::memcpy(end_, &pairs[2 * two], 2);
            end_ += 2;
        };
        if (v < 10) {
            *end_++ = static_cast<char>('0' + v);
        } else if (v < 100) {
            pair(v);
        } else if (v < 1000) {
            *end_++ = static_cast<char>('0' + v / 100);
            pair(v % 100);
        } else {
            pair(v / 100);
            pair(v % 100);
        }
        return *this;
    }
    std::size_t room() const { return static_cast<std::size_t>(text_.data() + text_.size() - end_); }

    std::ostream& out_;
    std::array<char, 512> text_;
    char* end_ = text_.data();
};

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// One line of the trace, put together in place and handed to the stream in one write when it
// goes out of scope: a run prints hundreds of thousands of them, and formatting each number
// through the stream cost more than playing the game.
#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <utility>

#include "ground/hex_digits.h"

namespace zumi {

// A 64-bit value written as its 16 hexadecimal digits, as a cell hash is.
struct Hex64 {
    std::uint64_t value;
};

// The text of each number from -99 to 999 and its length, in one 8-byte piece.
struct ShortNumber {
    char digits[7];
    std::uint8_t length;
};
inline constexpr int short_numbers_from = -99;
inline constexpr auto short_numbers = [] {
    std::array<ShortNumber, 1099> table{};
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        ShortNumber& text = table[static_cast<std::size_t>(i)];
        const int n = i + short_numbers_from;
        int v = n < 0 ? -n : n;
        char reversed[4] = {};
        int count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        if (n < 0) text.digits[text.length++] = '-';
        while (count > 0) text.digits[text.length++] = reversed[--count];
    }
    return table;
}();

// Text of at most Size - 1 characters with numbers written as the stream writes them. Pieces
// that do not fit throw, and are left out.
template <std::size_t Size>
class TraceText {
public:
    TraceText() = default;
    TraceText(const TraceText&) = delete;
    TraceText& operator=(const TraceText&) = delete;

    std::string_view view() const { return {text_, length_}; }
    void clear() { length_ = 0; }
    // Room for `size` characters, filled in later, where the text stands now.
    char* blank(std::size_t size) {
        if (size >= room()) [[unlikely]]
            too_long();
        char* const at = text_ + length_;
        length_ += size;
        return at;
    }
    // The text of `from` from `offset` on, `length` characters of it.
    template <std::size_t N>
    void assign(const TraceText<N>& from, std::size_t offset, std::size_t length) {
        if (length >= Size || offset + length > from.length_) throw std::length_error("trace text too long");
        // A block of fixed size is a few moves, even in WebAssembly: one of the text's own
        // length is a call there.
        if (offset + Size <= N) {
            std::memcpy(text_, from.text_ + offset, Size);
        } else {
            std::memcpy(text_, from.text_ + offset, length);
        }
        length_ = length;
    }

    // Several pieces at once: one check of the room, and the end kept in a register while they
    // are written (a store through a char pointer could otherwise change it).
    template <class... Pieces>
    TraceText& put(const Pieces&... pieces) {
        if ((widest(pieces) + ...) >= room()) [[unlikely]]
            too_long();
        char* const start = text_ + length_;
        char* out = start;
        ((out = write(out, pieces)), ...);
        length_ += static_cast<std::size_t>(out - start);
        return *this;
    }
    template <class Piece>
    TraceText& operator<<(const Piece& piece) {
        return put(piece);
    }

protected:
    // The room left, the last character's included: a line keeps it for its end.
    std::size_t room() const { return Size - length_; }

    // A text kept elsewhere, in Size characters of room at `place`, or in its own room.
    explicit TraceText(char* place) : text_(place ? place : own_.data()) {}

    std::array<char, Size> own_;
    char* text_ = own_.data();
    std::size_t length_ = 0;

private:
    template <std::size_t>
    friend class TraceText;

    [[noreturn, gnu::cold, gnu::noinline]] static void too_long() { throw std::length_error("trace line too long"); }

    template <std::integral Number>
    static constexpr std::size_t widest(Number) {
        return std::max<std::size_t>(sizeof(ShortNumber), std::numeric_limits<Number>::digits10 + 2);
    }
    static constexpr std::size_t widest(char) { return 1; }
    static constexpr std::size_t widest(Hex64) { return 16; }
    static std::size_t widest(std::string_view s) { return s.size(); }
    template <std::size_t N>
    static constexpr std::size_t widest(const char (&)[N]) { return N - 1; }
    template <std::size_t N>
    static constexpr std::size_t widest(const TraceText<N>&) { return N; }

    static char* write(char* out, char c) {
        *out = c;
        return out + 1;
    }
    static char* write(char* out, Hex64 h) {
        write_hex64(out, h.value);
        return out + 16;
    }
    static char* write(char* out, std::string_view s) {
        std::memcpy(out, s.data(), s.size());
        return out + s.size();
    }
    template <std::size_t N>
    static char* write(char* out, const char (&s)[N]) {
        std::memcpy(out, s, N - 1);
        return out + N - 1;
    }
    // Another text, copied as the whole block it is kept in: a copy of a fixed size is a few
    // moves, where one of the text's own size is a call.
    template <std::size_t N>
    static char* write(char* out, const TraceText<N>& text) {
        std::memcpy(out, text.text_, N);
        return out + text.length_;
    }
    template <std::integral Number>
        requires(!std::same_as<Number, char> && !std::same_as<Number, bool>)
    static char* write(char* out, Number n) {
        // Most of a trace's numbers are short: their text is copied whole, with no branch on
        // how many digits they have (which no predictor guesses).
        if (std::cmp_greater_equal(n, short_numbers_from) &&
            std::cmp_less(n, short_numbers_from + static_cast<int>(short_numbers.size()))) {
            const ShortNumber& text = short_numbers[static_cast<std::size_t>(n - short_numbers_from)];
            std::memcpy(out, &text, sizeof text);  // what lies past the digits is written over
            return out + text.length;
        }
        return std::to_chars(out, out + widest(n), n).ptr;
    }
};

// A stream buffer that lends its room to lines, so that they are put together in place and
// never copied. Lines for any other stream buffer are handed over in one write.
class TraceBuffer : public std::streambuf {
public:
    // Whoever left blanks in lines in the buffer, to be filled in with what is worked out
    // later (hashes worked out together). They are filled in before the buffer goes out.
    class Blanks {
    public:
        virtual void fill() = 0;

    protected:
        ~Blanks() = default;
    };
    void blanks_by(Blanks* blanks) { blanks_ = blanks; }

    // Room for `size` characters after what is buffered; when there is less, sync() is to
    // write out what is buffered and make the room.
    char* room(std::size_t size) {
        if (static_cast<std::size_t>(epptr() - pptr()) < size) sync();
        return pptr();
    }
    void taken(std::size_t size) { pbump(static_cast<int>(size)); }

protected:
    // Called before what is buffered goes out.
    void fill_blanks() {
        if (blanks_) blanks_->fill();
    }

private:
    Blanks* blanks_ = nullptr;
};

// Where the lines of a trace go.
struct TraceOut {
    explicit TraceOut(std::ostream& out) : stream(out), buffer(dynamic_cast<TraceBuffer*>(out.rdbuf())) {}
    std::ostream& stream;
    TraceBuffer* buffer;  // null when the stream's buffer lends no room
};

class TraceLine final : public TraceText<512> {
public:
    explicit TraceLine(std::ostream& out) : out_(out.rdbuf()) {}
    explicit TraceLine(const TraceOut& out)
        : TraceText(out.buffer ? out.buffer->room(size) : nullptr), out_(out.stream.rdbuf()), lent_(out.buffer) {}
    ~TraceLine() {
        text_[length_++] = '\n';  // room for it is always kept
        if (lent_) {
            lent_->taken(length_);
        } else {
            // Straight into the stream's buffer: its sink keeps any failure of the write.
            out_->sputn(text_, static_cast<std::streamsize>(length_));
        }
    }

private:
    static constexpr std::size_t size = 512;
    std::streambuf* out_;
    TraceBuffer* lent_ = nullptr;
};

}  // namespace zumi

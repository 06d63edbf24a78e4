// SPDX-License-Identifier: MIT
#include "ground/quoted.h"

#include <cstdint>

#include "ground/hex_digits.h"

namespace zumi {

namespace {

// The length of the UTF-8 sequence that starts `s`, or 0 when it is not a printable one
// (a malformed sequence, or a C1 control from U+0080 to U+009F).
std::size_t printable_sequence(std::string_view s) {
    const auto lead = static_cast<std::uint8_t>(s[0]);
    const std::size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<std::uint8_t>(s[i]) & 0xc0) != 0x80) return 0;
    if (lead == 0xc2 && static_cast<std::uint8_t>(s[1]) < 0xa0) return 0;
    return length;
}

void escape(std::string& out, char c) {
    switch (c) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        default: break;
    }
    const auto byte = static_cast<std::uint8_t>(c);
    out += "\\x";
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0xf];
}

// Appends `piece` escaped, at most `most` characters of it; returns the bytes taken.
std::size_t append_escaped(std::string& out, std::string_view piece, std::size_t most) {
    std::size_t i = 0;
    for (std::size_t shown = 0; i < piece.size() && shown < most; ++shown) {
        const char c = piece[i];
        const auto byte = static_cast<std::uint8_t>(c);
        const std::size_t length = byte >= 0x80 ? printable_sequence(piece.substr(i)) : 1;
        if (length == 0 || byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
            escape(out, c);
            ++i;
        } else {
            out += piece.substr(i, length);
            i += length;
        }
    }
    return i;
}

}  // namespace

std::string quote_piece(std::string_view piece) {
    std::string out = "\"";
    if (append_escaped(out, piece, quoted_characters) < piece.size()) out += "...";
    return out + '"';
}

std::string escaped(std::string_view piece) {
    std::string out;
    append_escaped(out, piece, piece.size());
    return out;
}

}  // namespace zumi

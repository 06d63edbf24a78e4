// SPDX-License-Identifier: MIT
#pragma once
// Code page 437: the glyph each of the 256 codes shows, as Unicode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zumi {

// The picture of a code; 0 shows as a blank.
char32_t cp437_unicode(std::uint8_t code);
// The same picture encoded as UTF-8.
std::string cp437_utf8(std::uint8_t code);
// The pictures of a text of codes, as UTF-8.
std::string cp437_to_utf8(std::string_view codes);
// The code whose picture is the given character, if any.
std::optional<std::uint8_t> cp437_code(char32_t picture);
// A UTF-8 text of code page 437 pictures turned into codes; throws on a character it lacks.
std::string cp437_from_utf8(std::string_view utf8);

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/screen/cp437.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zumi {
namespace {

// Checks the mapping between one-byte glyph codes and UTF-8 in both directions, with cp437_utf8
// for showing a code and cp437_from_utf8 for reading it back.
TEST(Cp437, TheGamesGlyphsShowAsTheirPictures) {
    struct Case {
        std::uint8_t code;
        const char* utf8;
    };
    for (const Case c : {Case{0, " "}, Case{1, "☺"}, Case{2, "☻"}, Case{3, "♥"}, Case{4, "♦"},
                         Case{5, "♣"}, Case{6, "♠"}, Case{32, " "}, Case{168, "¿"}, Case{196, "─"},
                         Case{219, "█"}, Case{220, "▄"}, Case{223, "▀"}, Case{249, "∙"},
                         Case{186, "║"}, Case{205, "═"}, Case{201, "╔"}, Case{187, "╗"},
                         Case{200, "╚"}, Case{188, "╝"}, Case{203, "╦"}, Case{202, "╩"}}) {
        EXPECT_EQ(cp437_utf8(c.code), c.utf8) << "code " << int{c.code};
    }
}

// Codes 0 and 32 show as the same blank, so only one of them can read back; 32 wins and the loop
// starts at 1.
TEST(Cp437, EveryCodeButZeroReadsBackFromItsPicture) {
    for (int code = 1; code < 256; ++code) {
        const std::string picture = cp437_utf8(static_cast<std::uint8_t>(code));
        EXPECT_EQ(cp437_from_utf8(picture), std::string(1, static_cast<char>(code))) << "code " << code;
    }
    EXPECT_EQ(cp437_from_utf8(cp437_utf8(0)), " ");  // 0 shows as a blank
}

// Bad text throws, whether its character has no code or its three-byte sequence stops after two
// bytes, while cp437_code reports a missing character by an empty result.
TEST(Cp437, RefusesWhatItCannotShow) {
    EXPECT_THROW(cp437_from_utf8("€"), std::invalid_argument);
    EXPECT_THROW(cp437_from_utf8("\xE2\x94"), std::invalid_argument);  // cut short
    EXPECT_FALSE(cp437_code(U'€').has_value());
}

}  // namespace
}  // namespace zumi

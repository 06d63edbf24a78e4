// SPDX-License-Identifier: MIT
#include "ground/quoted.h"

#include <gtest/gtest.h>

namespace zumi {
namespace {

TEST(Quoted, ShowsPrintableTextAndEscapesTheRest) {
    const struct {
        std::string piece, shown;
    } cases[] = {
        {"", R"("")"},
        {"limit", R"("limit")"},
        {"say \"hi\" \\", R"("say \"hi\" \\")"},
        {"\x1b[2J\r\n\t", R"("\x1b[2J\r\n\t")"},
        {std::string("a\0b", 3), R"("a\x00b")"},
        {"\x7f", R"("\x7f")"},
        {"caf\xc3\xa9 \xe2\x98\xba", "\"caf\xc3\xa9 \xe2\x98\xba\""},  // UTF-8 stays
        {"\xc2\x9b" "31m", R"("\xc2\x9b31m")"},                         // a C1 control does not
        {"\xff\xc3", R"("\xff\xc3")"},                                  // nor bytes of no character
    };
    for (const auto& c : cases) EXPECT_EQ(quote_piece(c.piece), c.shown) << c.shown;
}

TEST(Quoted, CutsALongPieceAfterItsFirstCharacters) {
    const std::string exact(quoted_characters, 'x');
    EXPECT_EQ(quote_piece(exact), '"' + exact + '"');
    EXPECT_EQ(quote_piece(exact + "y"), '"' + exact + "...\"");
    EXPECT_EQ(quote_piece(std::string(100'000'000, 'z')).size(), quoted_characters + 5);
    // A character of several bytes counts once and is never cut in two.
    std::string faces;
    for (std::size_t i = 0; i < quoted_characters + 1; ++i) faces += "\xe2\x98\xba";
    EXPECT_EQ(quote_piece(faces), '"' + faces.substr(0, 3 * quoted_characters) + "...\"");
}

}  // namespace
}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/headless/trace_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace zumi {
namespace {

TEST(TraceLine, WritesNumbersAsTheStreamWouldInOneLine) {
    std::ostringstream out;
    {
        TraceLine line(out);
        line << "G " << std::numeric_limits<std::uint64_t>::max() << ' ' << std::int16_t{-32768} << ','
             << std::int16_t{-1} << ',' << std::uint16_t{65535} << ',' << 0 << ' ' << 'y' << ' '
             << Hex64{0x0123456789abcdefULL} << ' ' << Hex64{0};
    }
    TraceLine(out) << "END " << std::uint64_t{0};
    EXPECT_EQ(out.str(), "G 18446744073709551615 -32768,-1,65535,0 y 0123456789abcdef 0000000000000000\n"
                         "END 0\n");

    // Around each number of digits, and its sign, the short numbers' own way and the other.
    for (const int n : {0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 32767}) {
        for (const int signed_n : {n, -n}) {
            std::ostringstream one;
            TraceLine(one) << static_cast<std::int16_t>(signed_n) << ' ' << signed_n;
            const std::string text = std::to_string(signed_n);
            EXPECT_EQ(one.str(), text + ' ' + text + '\n');
        }
    }
}

TEST(TraceLine, PutsPiecesAtOnceAsOneByOne) {
    // A kept text is copied as its whole block: only its own characters may show.
    TraceText<24> kept;
    kept << "ab" << -7;
    TraceText<512> source;
    source << "a kept text";
    kept.assign(source, 2, 4);
    std::ostringstream at_once, one_by_one;
    TraceLine(at_once).put("S ", kept, ' ', std::uint16_t{65535}, ',', -100, ',', 'y', kept);
    TraceLine(one_by_one) << "S " << std::string_view("kept") << ' ' << 65535 << ',' << -100 << ",y"
                          << std::string_view("kept");
    EXPECT_EQ(at_once.str(), "S kept 65535,-100,ykept\n");
    EXPECT_EQ(at_once.str(), one_by_one.str());

    // Taken from the end of a text shorter than the block, and refused past its end.
    TraceText<12> tail;
    tail << "0123456789";
    kept.assign(tail, 6, 4);
    EXPECT_EQ(kept.view(), "6789");
    EXPECT_THROW(kept.assign(tail, 8, 4), std::length_error);
}

TEST(TraceLine, RefusesALineLongerThanItsRoom) {
    std::ostringstream out;
    const std::string long_text(600, 'x');
    EXPECT_THROW(TraceLine(out) << std::string_view(long_text), std::length_error);
    EXPECT_THROW(
        {
            TraceLine line(out);
            for (int i = 0; i < 100; ++i) line << std::uint64_t{1234567890};
        },
        std::length_error);
    // What did fit still goes out as a line: the stream is never left inside one.
    EXPECT_EQ(out.str().back(), '\n');
    // Pieces put at once go in whole or not at all; room is kept for the widest they could be.
    TraceText<32> small;
    EXPECT_THROW(
        for (int i = 0; i < 20; ++i) small.put(i, ','), std::length_error);
    EXPECT_EQ(small.view(), "0,1,2,3,4,5,6,7,8,9,");
}

}  // namespace
}  // namespace zumi

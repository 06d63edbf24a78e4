// SPDX-License-Identifier: MIT
#include "game/input/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zumi {
namespace {

// Checks that a key's name and its character and scan code convert into each other without loss,
// and that text naming no key is refused. Names go through key_from_name and back through
// key_name, which must return the same spelling. The scan code is what separates keys that share a
// character: pad2 and the typed 2 both carry '2', but with scan codes 80 and 3.
TEST(KeyNames, NameTheKeysOfAScript) {
    struct Case {
        std::string_view name;
        Key key;
    };
    const Case cases[] = {
        {"up", {0, 72}},       {"left", {0, 75}},     {"right", {0, 77}},   {"down", {0, 80}},
        {"pad8", {'8', 72}},   {"pad4", {'4', 75}},   {"pad6", {'6', 77}},  {"pad2", {'2', 80}},
        {"enter", {13, 28}},   {"esc", {27, 1}},      {"space", {32, 57}},  {"break", {0, 0, true}},
        {"f1", {0, 59}},       {"f10", {0, 68}},      {"y", {'y', 21}},     {"Y", {'Y', 21}},
        {"2", {'2', 3}},       {"!", {'!', 2}},       {"~", {'~', 41}},     {"?", {'?', 53}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto key = key_from_name(c.name);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(*key, c.key);
        char buffer[2];
        EXPECT_EQ(key_name(*key, buffer), c.name);
    }
}

// Code 32 stays out of the range because the blank's key goes by the name "space".
TEST(KeyNames, EveryPrintableButTheCommentSignIsAKey) {
    for (int c = 33; c <= 126; ++c) {
        const std::string name(1, static_cast<char>(c));
        const auto key = key_from_name(name);
        if (c == '#') {
            EXPECT_FALSE(key.has_value());
            continue;
        }
        ASSERT_TRUE(key.has_value()) << name;
        EXPECT_EQ(key->character, c);
        EXPECT_NE(key->scan, 0) << name;
        // No typed character may be taken for a cursor or function key.
        EXPECT_TRUE(key->scan < 59 || key->scan > 80) << name;
        char buffer[2];
        EXPECT_EQ(key_name(*key, buffer), name);
    }
}

// Names are case-sensitive, so F1 fails where f1 is a key; f0 and f11 lie just outside f1 to f10.
TEST(KeyNames, RefuseWhatNamesNoKey) {
    for (const std::string_view name : {"", "Up", "UP", "f0", "f11", "f01", "F1", "pad5", "ab", "#",
                                        " ", "\x7f", "tab", "ctrl-c"}) {
        EXPECT_FALSE(key_from_name(name).has_value()) << '"' << name << '"';
    }
}

}  // namespace
}  // namespace zumi

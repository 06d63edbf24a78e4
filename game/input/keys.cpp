// SPDX-License-Identifier: MIT
#include "game/input/keys.h"

#include <array>
#include <cstring>

namespace zumi {

namespace {
// Scan codes of the printable characters on a US keyboard, by unshifted character.
std::uint8_t scan_code_of(char c) {
    // A character's place in its row counts on from that row's entry in first, and shifted runs
    // parallel to rows: both a and A are at place 0 of the third row, so both give 30.
    static constexpr std::string_view rows[] = {
        "1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static constexpr std::string_view shifted[] = {
        "!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    // The last row begins with the backslash at 43, which puts z at 44.
    static constexpr std::uint8_t first[] = {2, 16, 30, 43};
    for (int r = 0; r < 4; ++r) {
        auto at = rows[r].find(c);
        if (at == std::string_view::npos) at = shifted[r].find(c);
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(first[r] + at);
    }
    // Not in either table, as a blank is; keys::space carries its own scan code.
    return 0;
}

struct Named {
    std::string_view name;
    Key key;
};
constexpr std::array<Named, 11> named = {{
    {"up", keys::up}, {"down", keys::down}, {"left", keys::left}, {"right", keys::right},
    {"pad8", Key{'8', 72}}, {"pad4", Key{'4', 75}}, {"pad6", Key{'6', 77}}, {"pad2", Key{'2', 80}},
    {"break", keys::brk}, {"enter", keys::enter}, {"esc", keys::esc},
}};
}  // namespace

// Not checked here: n must be 1 to 10, giving scan codes 59 to 68.
Key keys::function(int n) { return Key{0, static_cast<std::uint8_t>(58 + n)}; }

Key keys::printable(char c) { return Key{static_cast<std::uint8_t>(c), scan_code_of(c)}; }

std::optional<Key> key_from_name(std::string_view name) {
    for (const auto& n : named)
        if (n.name == name) return n.key;
    if (name == "space") return keys::space;
    if (name == "hash") return keys::printable('#');  // '#' itself starts a comment
    // A lone f is too short for this branch and falls through to the printable keys.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // The test on the first digit refuses f0 and f01, so each function key has one spelling;
        // f11 fails the range.
        if (name[1] != '0' && n >= 1 && n <= 10) return keys::function(n);
        return std::nullopt;
    }
    if (name.size() == 1 && name[0] >= 33 && name[0] <= 126 && name[0] != '#')
        return keys::printable(name[0]);
    return std::nullopt;
}

// For a printable key the returned view points into the caller's buffer, so it lasts only as long
// as that buffer and until the next call that writes it. Other names are literals.
std::string_view key_name(const Key& key, char (&buffer)[2]) {
    for (const auto& n : named)
        if (n.key == key) return n.name;
    if (key == keys::space) return "space";
    if (key == keys::printable('#')) return "hash";
    if (key.character == 0 && key.scan >= 59 && key.scan <= 68) {
        static constexpr std::string_view f[] = {"f1", "f2", "f3", "f4", "f5",
                                                 "f6", "f7", "f8", "f9", "f10"};
        return f[key.scan - 59];
    }
    // Comparing the whole key matters: an 8 with scan code 9 is named 8, with 72 it was already
    // found as pad8, and with another scan code it gets no name.
    if (key.character >= 33 && key.character <= 126 && key.character != '#' &&
        key == keys::printable(static_cast<char>(key.character))) {
        buffer[0] = static_cast<char>(key.character);
        buffer[1] = 0;
        return std::string_view(buffer, 1);
    }
    return {};
}

}  // namespace zumi

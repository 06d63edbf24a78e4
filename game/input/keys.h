// SPDX-License-Identifier: MIT
#pragma once
// The keys of the PC keyboard by name.
#include <cstdint>
#include <optional>
#include <string_view>

#include "ground/key.h"

namespace zumi {

namespace keys {
inline constexpr Key up{0, 72}, left{0, 75}, right{0, 77}, down{0, 80};
inline constexpr Key enter{13, 28}, esc{27, 1}, space{32, 57};
inline constexpr Key brk{0, 0, true};
Key function(int n);  // F1 to F10
// The press a printable character (ASCII 33 to 126) makes on a US keyboard.
Key printable(char c);
}  // namespace keys

// The key of a script's or a record's key name ("up", "pad2", "f10", "y", ...).
std::optional<Key> key_from_name(std::string_view name);
// The name key_from_name takes back; empty for a key no name gives.
std::string_view key_name(const Key& key, char (&buffer)[2]);

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// A key press as the PC keyboard gives it: a character code (0 for an extended key) and a
// scan code. The break combination is a press of its own.
#include <cstdint>

namespace zumi {

struct Key {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    bool is_break = false;

    bool operator==(const Key&) const = default;
};

}  // namespace zumi

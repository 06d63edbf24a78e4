// SPDX-License-Identifier: MIT
#pragma once
// The digits of base 16, in the lower case that traces, records and escapes write.
#include <cstdint>

namespace zumi {

inline constexpr char hex_digits[] = "0123456789abcdef";

// The 16 digits of a 64-bit value, most significant first, from `out` on.
inline void write_hex64(char* out, std::uint64_t value) {
    for (int i = 15; i >= 0; --i, value >>= 4) out[i] = hex_digits[value & 15];
}

}  // namespace zumi

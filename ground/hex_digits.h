// SPDX-License-Identifier: MIT
#pragma once
// The digits of base 16, in the lower case that traces, records and escapes write.

namespace zumi {

inline constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace zumi

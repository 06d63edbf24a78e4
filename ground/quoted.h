// SPDX-License-Identifier: MIT
#pragma once
// A piece of the user's input, fit to stand in a one-line message.
#include <string>
#include <string_view>

namespace zumi {

// How many characters of a piece a message shows before it cuts with "...".
inline constexpr std::size_t quoted_characters = 40;

// `piece` in double quotes: at most quoted_characters characters of it, then "..." when it
// goes on; control bytes, bytes that are not UTF-8, quotes and backslashes escaped (\n, \x1b),
// so that nothing in it can move the cursor or change the terminal.
std::string quote_piece(std::string_view piece);

// `piece` whole, with the same escapes and no quotes: a file name at the head of a message.
std::string escaped(std::string_view piece);

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// The ways the program ends. Each is thrown where it happens and caught once, in the run.
#include <string_view>

namespace zumi {

enum class EndReason { farewell, brk, illegal_function_call, overflow, exhausted, limit, desync };

struct ProgramEnd {
    EndReason why;
};

// The message an error end writes on the screen, or empty.
std::string_view end_message(EndReason why);
// The word of the trace's END line.
std::string_view end_word(EndReason why);
// 0 after the farewell (and at an exhausted or limit end), 130 after *Break*, 1 after an
// error message, 3 when a script parts from its game (desync).
int exit_status(EndReason why);

// A start refused (bad options, a malformed script, a file that cannot serve): its reason told
// on standard error in the program's name, and exit status 2, which is returned.
int refuse_start(std::string_view why);

[[noreturn]] inline void illegal_function_call() { throw ProgramEnd{EndReason::illegal_function_call}; }

}  // namespace zumi

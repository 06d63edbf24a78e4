#pragma once
// The two ways to run the program. Each returns the exit status.
#include "flow/options.h"
#include "flow/program_end.h"

namespace zumi {

// 0 after the farewell (and at an exhausted or limit end), 130 after *Break*, 1 after an
// error message, 3 when a script parts from its game (desync).
int exit_status(EndReason why);

int run_headless(const Options& options);
int run_terminal(const Options& options);

}  // namespace zumi

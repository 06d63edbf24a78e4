// SPDX-License-Identifier: MIT
#pragma once
// The two ways to run the program. Each returns the exit status.
#include "program/options.h"

namespace zumi {

int run_headless(const Options& options);
int run_terminal(const Options& options);

}  // namespace zumi

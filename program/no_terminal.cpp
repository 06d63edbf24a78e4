// SPDX-License-Identifier: MIT
// A build without the terminal game: only headless runs.
#include "ground/program_end.h"
#include "program/runs.h"

namespace zumi {

int run_terminal(const Options&) {
    return refuse_start("this build has no terminal game; use --headless --script FILE");
}

}  // namespace zumi

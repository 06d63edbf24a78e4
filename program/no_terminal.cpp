// A build without the terminal game: only headless runs.
#include <iostream>

#include "program/runs.h"

namespace zumi {

int run_terminal(const Options&) {
    std::cerr << "zumidox: this build has no terminal game; use --headless --script FILE\n";
    return 2;
}

}  // namespace zumi

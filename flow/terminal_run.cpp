#include <iostream>

#include "flow/runs.h"

namespace zumi {

int run_terminal(const Options&) {
    std::cerr << "zumidox: the terminal game is not built yet; try --headless --script FILE\n";
    return 2;
}

}  // namespace zumi

// zumidox: the maze game in a terminal, or headless on a script.
#include <iostream>
#include <string>
#include <vector>

#include "program/options.h"
#include "program/runs.h"

int main(int argc, char** argv) {
    zumi::Options options;
    try {
        options = zumi::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const zumi::UsageError& e) {
        std::cerr << "zumidox: " << e.message << "\nTry 'zumidox --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << zumi::usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << "zumidox " << ZUMIDOX_VERSION << '\n';
        return 0;
    }
    // A cast of a replay is made as fast as a headless run, with no terminal.
    const bool headless = options.headless || !options.cast.empty();
    return headless ? zumi::run_headless(options) : zumi::run_terminal(options);
}

// SPDX-License-Identifier: MIT
// zumidox: the maze game in a terminal, or headless on a script.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ground/program_end.h"
#include "platform/history/history.h"
#include "platform/records/check_run.h"
#include "program/options.h"
#include "program/runs.h"

namespace {

// Standard streams closed at the start are opened on /dev/null, so that no file the program
// opens takes their number (and gets the trace or the messages). Returns whether standard
// output was closed.
bool open_closed_standard_streams() {
    bool output_closed = false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        output_closed = output_closed || fd == STDOUT_FILENO;
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return output_closed;
}

// The history of the environment's folder, if one is kept.
std::optional<zumi::History> environment_history() {
    if (const auto folder = zumi::History::folder_from_environment()) return zumi::History(*folder);
    return std::nullopt;
}

// In the form GNU programs use: name and version, copyright, licence, warranty.
constexpr std::string_view version_text =
    "zumidox " ZUMIDOX_VERSION "\n"
    "Copyright (C) 2026 The ZUMI-DOX developers.\n"
    "License MIT: the Expat licence <https://spdx.org/licenses/MIT.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
// The status of a run that writes standard output, once all of it is written; 1 with a
// message when it could not be (a full disk, /dev/full).
int written(int status) {
    // The failed write's errno stays: nothing that could set it comes between.
    std::cout.flush();
    if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout) return status;
    const int error = errno;
    std::cerr << "zumidox: cannot write standard output" << (error != 0 ? std::string(": ") + std::strerror(error) : "")
              << '\n';
    return 1;
}

constexpr std::string_view no_history = "no history is kept (ZUMIDOX_NO_HISTORY is set, or HOME is not)";

}  // namespace

int main(int argc, char** argv) {
    const bool output_closed = open_closed_standard_streams();
    // A file grown past the size limit fails its write (and is told) rather than kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    zumi::Options options;
    try {
        options = zumi::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const zumi::UsageError& e) {
        return zumi::refuse_start(e.message + "\nTry 'zumidox --help'.");
    }
    if (output_closed && (options.help || options.version || options.headless || options.history || !options.check.empty())) {
        std::cerr << "zumidox: standard output is closed: nowhere to write to\n";
        return 1;
    }
    if (options.help) {
        std::cout << zumi::usage_text();
        return written(0);
    }
    if (options.version) {
        std::cout << version_text;
        return written(0);
    }
    if (!options.check.empty()) return written(zumi::check_records(options.check, std::cout, std::cerr));
    try {
        if (options.history) {
            const std::optional<zumi::History> history = environment_history();
            if (!history) return zumi::refuse_start(no_history);
            std::cout << zumi::history_table(history->listing());
            return written(0);
        }
        if (!options.watch.empty()) options.replay = options.watch;  // watched as it is replayed
        if (zumi::names_history_game(options.replay)) {
            const std::optional<zumi::History> history = environment_history();
            if (!history) return zumi::refuse_start(no_history);
            options.replay = history->record_of(options.replay).string();
        }
    } catch (const zumi::HistoryError& e) {
        return zumi::refuse_start(e.what());
    }
    // A cast of a replay is made as fast as a headless run, with no terminal.
    const bool headless = options.headless || !options.cast.empty();
    return headless ? zumi::run_headless(options) : zumi::run_terminal(options);
}

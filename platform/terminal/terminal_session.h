// SPDX-License-Identifier: MIT
#pragma once
// The terminal taken over by the game: ncurses on standard input and output, raw keys (Ctrl-C
// is a key, not a signal), no echo, hidden cursor, the terminal's alternate screen, and stderr
// kept off the screen while it lasts (when stderr is the terminal), and on request xterm's focus
// reports. The destructor hands the terminal back as it was; a crash (SIGSEGV, SIGABRT, ...)
// does the same from its signal handler before the signal takes its course, and a suspension
// for as long as the process is stopped. One session at a time.
#include <chrono>
#include <optional>
#include <stdexcept>

namespace zumi {

// The terminal cannot be taken over (an unknown TERM, for example).
struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TerminalSession {
public:
    using clock = std::chrono::steady_clock;

    // focus_reports: ask the terminal to report when it gains and loses focus.
    explicit TerminalSession(bool focus_reports = false);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    int rows() const;
    int columns() const;
    // How many colours the terminal shows; 0 when it has none.
    int colours() const;

    // Sleeps until a key can be read, a signal comes or the deadline passes (none: no deadline).
    void wait(std::optional<clock::time_point> deadline);
    // The signal that asks the program to stop (SIGHUP, SIGINT, SIGQUIT, SIGTERM), or 0. A
    // terminal that has gone away counts as SIGHUP.
    int stop_signal() const;
    // True once after the terminal has changed its size; ncurses knows the new size then.
    bool take_resize();
    // True once after a SIGTSTP from outside: the player's suspend, sent by another program.
    bool take_suspend_request();
    // True once after the process was stopped and continued behind the session's back
    // (SIGSTOP, then SIGCONT): the terminal's modes are set again, its contents are unknown.
    bool take_continued();

    // Whether a suspension would stop the process: a shell with job control started it, one
    // that can bring it back.
    static bool can_suspend();
    // Hands the terminal back as it was and stops the process as job control expects; returns
    // once it is continued (fg), with the terminal taken over again, its contents unknown.
    void suspend();
};

}  // namespace zumi

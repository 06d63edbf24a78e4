#pragma once
// The terminal taken over by the game: ncurses on standard input and output, raw keys (Ctrl-C
// is a key, not a signal), no echo, hidden cursor, the terminal's alternate screen, and stderr
// kept off the screen while it lasts (when stderr is the terminal). The destructor hands the
// terminal back as it was; a crash (SIGSEGV, SIGABRT, ...) does the same from its signal
// handler before the signal takes its course. One session at a time.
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

    TerminalSession();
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
};

}  // namespace zumi

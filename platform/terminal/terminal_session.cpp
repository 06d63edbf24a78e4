// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_session.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_type.h"

namespace zumi {

namespace {

// Signal handlers can only reach file-level state: what they need lives here.
int wake_pipe[2] = {-1, -1};
// Lock-free atomics: a handler may run on any thread that leaves the signal unblocked, and the
// game's thread reads them.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
std::atomic<bool> resized{false};
std::atomic<int> stop_requested{0};
std::atomic<bool> suspend_requested{false};
std::atomic<bool> continued{false};
bool focus_reported = false;
bool hung_up = false;
SCREEN* session_screen = nullptr;

termios original_modes{};
int saved_stderr = -1;  // the terminal's stderr while the session keeps it quiet
std::array<char, 512> reset_text{};
std::size_t reset_length = 0;

constexpr std::array<int, 7> quiet_signals = {SIGWINCH, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGCONT};
// Every other signal whose default ends the program: a crash, or one sent by someone else.
// One ignored when the session began (SIGXFSZ, which the program ignores so that a file grown
// too large fails its write) stays ignored.
constexpr std::array<int, 16> fixed_ending_signals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGTRAP,
                                                      SIGSYS,  SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,   SIGXCPU,
                                                      SIGXFSZ, SIGPROF, SIGPOLL, SIGVTALRM};
std::array<struct sigaction, quiet_signals.size()> previous_quiet{};
std::array<struct sigaction, NSIG> previous_ending{};  // by signal number
std::array<bool, NSIG> ending_caught{};

// The signals above, the system's own (SIGSTKFLT, SIGPWR) and the real-time ones.
std::vector<int> ending_signals() {
    std::vector<int> signals(fixed_ending_signals.begin(), fixed_ending_signals.end());
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
    return signals;
}

// Notes the signal and wakes the game from its wait through the pipe. The game then ends or
// resizes at its next look, on its own thread, with no ncurses call made in the handler.
void on_signal(int sig) {
    const int saved_errno = errno;
    if (sig == SIGWINCH) resized = true;
    else if (sig == SIGTSTP) suspend_requested = true;
    else if (sig == SIGCONT) continued = true;
    else {
        int none = 0;
        stop_requested.compare_exchange_strong(none, sig);  // the first one counts
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);  // a full pipe wakes anyway
    errno = saved_errno;
}

// The program is going down: give the terminal back with what is safe in a handler (write and
// tcsetattr), then let the signal do what it would have done.
void on_crash(int sig) {
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, reset_text.data(), reset_length);
    tcsetattr(STDIN_FILENO, TCSANOW, &original_modes);
    if (saved_stderr >= 0) dup2(saved_stderr, STDERR_FILENO);
    // On to whoever handled it before us (a crash reporter, a sanitizer), or the default.
    sigaction(sig, &previous_ending[static_cast<std::size_t>(sig)], nullptr);
    std::raise(sig);
}

void install(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, previous);
}

// xterm's focus reports: "\e[I" when the terminal gains focus, "\e[O" when it loses it.
constexpr char focus_on[] = "\033[?1004h";
constexpr char focus_off[] = "\033[?1004l";

void report_focus(bool on) {
    if (!focus_reported) return;
    const std::string_view text = on ? focus_on : focus_off;
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
}

// The terminal's own strings that undo the session: focus reports, attributes, colours,
// cursor, keypad and alternate screen, ready for the crash handler.
void prepare_reset_text() {
    reset_length = 0;
    if (focus_reported) {
        std::memcpy(reset_text.data(), focus_off, sizeof focus_off - 1);
        reset_length = sizeof focus_off - 1;
    }
    for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
        const char* s = tigetstr(name);
        if (s == nullptr || s == reinterpret_cast<char*>(-1)) continue;
        const std::size_t n = std::strlen(s);
        if (reset_length + n > reset_text.size()) break;
        std::memcpy(reset_text.data() + reset_length, s, n);
        reset_length += n;
    }
}

// Libraries (the sound system's among them) may write to stderr at any time; on the terminal
// that would land in the middle of the game's screen.
void quiet_stderr() {
    if (!isatty(STDERR_FILENO)) return;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_stderr >= 0) dup2(null, STDERR_FILENO);
    close(null);
}

void restore_stderr() {
    if (saved_stderr < 0) return;
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    saved_stderr = -1;
}

void restore_quiet_signals() {
    for (std::size_t i = 0; i < quiet_signals.size(); ++i)
        sigaction(quiet_signals[i], &previous_quiet[i], nullptr);
    for (int& fd : wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace

TerminalSession::TerminalSession(bool focus_reports) {
    if (tcgetattr(STDIN_FILENO, &original_modes) != 0)
        throw TerminalError(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        throw TerminalError(std::string("cannot make a pipe: ") + std::strerror(errno));
    resized = false;
    stop_requested = 0;
    suspend_requested = false;
    continued = false;
    hung_up = false;
    focus_reported = focus_reports;
    // Before ncurses starts, so that it leaves these signals to us.
    for (std::size_t i = 0; i < quiet_signals.size(); ++i)
        install(quiet_signals[i], on_signal, 0, &previous_quiet[i]);

    session_screen = newterm(nullptr, stdout, stdin);
    if (session_screen == nullptr) {
        restore_quiet_signals();
        throw unknown_terminal_type();
    }
    set_term(session_screen);
    if (!places_cursor()) {
        endwin();
        delscreen(session_screen);
        session_screen = nullptr;
        restore_quiet_signals();
        throw no_cursor_addressing();
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    curs_set(0);

    prepare_reset_text();
    quiet_stderr();
    report_focus(true);
    for (const int sig : ending_signals()) {
        const auto n = static_cast<std::size_t>(sig);
        install(sig, on_crash, SA_RESETHAND | SA_NODEFER, &previous_ending[n]);
        ending_caught[n] = previous_ending[n].sa_handler != SIG_IGN;
        if (!ending_caught[n]) sigaction(sig, &previous_ending[n], nullptr);
    }
}


TerminalSession::~TerminalSession() {
    for (const int sig : ending_signals())
        if (ending_caught[static_cast<std::size_t>(sig)]) sigaction(sig, &previous_ending[static_cast<std::size_t>(sig)], nullptr);
    report_focus(false);
    curs_set(1);
    endwin();
    delscreen(session_screen);
    session_screen = nullptr;
    restore_stderr();
    restore_quiet_signals();
}

int TerminalSession::rows() const { return LINES; }

int TerminalSession::columns() const { return COLS; }

int TerminalSession::colours() const {
    if (!has_colors()) return 0;
    const int n = tigetnum("colors");
    return n > 0 ? n : 0;
}

void TerminalSession::wait(std::optional<clock::time_point> deadline) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    timespec span{};
    timespec* timeout = nullptr;
    if (deadline) {
        const auto left = std::max(clock::duration::zero(), *deadline - clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        span.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        span.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        timeout = &span;
    }
    if (ppoll(fds, 2, timeout, nullptr) <= 0) return;
    // A terminal that has hung up would wake us at once, again and again.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up = true;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
}

int TerminalSession::stop_signal() const {
    const int sig = stop_requested;
    return sig != 0 ? sig : hung_up ? SIGHUP : 0;
}

bool TerminalSession::take_resize() {
    if (!resized.exchange(false)) return false;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    return true;
}

bool TerminalSession::take_suspend_request() {
    return suspend_requested.exchange(false);
}

bool TerminalSession::take_continued() {
    if (!continued.exchange(false)) return false;
    // A shell may have set its own modes while the process stood still.
    reset_prog_mode();
    report_focus(true);
    return true;
}

bool TerminalSession::can_suspend() {
    // In the session leader's process group nothing waits to continue it: the kernel drops the
    // stop (an orphaned group), or, with a shell that has no job control, nothing would
    // bring the game back.
    return getpgrp() != getsid(0);
}

void TerminalSession::suspend() {
    report_focus(false);
    endwin();
    restore_stderr();
    struct sigaction own {};
    sigaction(SIGTSTP, nullptr, &own);
    signal(SIGTSTP, SIG_DFL);
    // The whole process group stops, as the terminal's own Ctrl-Z would stop it: a script
    // that started the game stops with it, and the shell that waits for the script sees a
    // stopped job instead of waiting for ever.
    kill(0, SIGTSTP);
    // Continued.
    sigaction(SIGTSTP, &own, nullptr);
    continued = false;
    quiet_stderr();
    reset_prog_mode();
    report_focus(true);
}

}  // namespace zumi

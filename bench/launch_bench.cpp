// SPDX-License-Identifier: MIT
// What the sound device costs the terminal game, run as a player runs it in an 80x25
// terminal (a pseudo-terminal here), with SDL's own choice of driver (SDL_AUDIODRIVER is
// unset unless given): the time from launch to the title on the screen, with sound and with
// --mute, in pairs, with their medians; and the game's CPU over a silent stretch at the title
// (the speed question, once the tune is over and the device has had time to close), from
// the scheduler's sums of its threads' run times.
//
//   launch_bench [--quick] [PROGRAM]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

class Game {
public:
    Game(const std::string& program, bool mute) : started_(steady::now()) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&pty_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            std::perror("launch_bench: forkpty");
            std::exit(1);
        }
        if (pid_ == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            if (mute) ::execl(program.c_str(), program.c_str(), "--no-history", "--mute", nullptr);
            else ::execl(program.c_str(), program.c_str(), "--no-history", nullptr);
            _exit(127);
        }
    }
    ~Game() {
        if (pid_ > 0) {
            const char quit = 0x1c;  // Ctrl-\: the game ends at once
            (void)!::write(pty_, &quit, 1);
            const auto give_up = steady::now() + std::chrono::seconds(5);
            int status = 0;
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (steady::now() > give_up) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                drain(std::chrono::milliseconds(20));
            }
        }
        ::close(pty_);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Seconds from the launch until the screen shows `text`; none within the deadline.
    std::optional<double> seconds_until(const std::string& text, std::chrono::seconds deadline) {
        const auto give_up = steady::now() + deadline;
        while (seen_.find(text) == std::string::npos) {
            if (steady::now() > give_up) return std::nullopt;
            drain(std::chrono::milliseconds(100));
        }
        return std::chrono::duration<double>(steady::now() - started_).count();
    }
    // The CPU time of each of the game's threads, in seconds, by thread.
    std::map<std::string, double> cpu_seconds() const {
        std::map<std::string, double> threads;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
            // The scheduler's own sum, in milliseconds to the nanosecond: a clock tick is too coarse.
            std::ifstream in(task.path() / "sched");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("se.sum_exec_runtime", 0) == 0)
                    threads[task.path().filename()] = std::atof(line.substr(line.find(':') + 1).c_str()) / 1000;
        }
        return threads;
    }
    // Reads what the game writes for a while, so that it never blocks on a full terminal.
    void drain(std::chrono::milliseconds for_) {
        pollfd p{pty_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(for_.count())) <= 0) return;
        char buffer[4096];
        const ssize_t n = ::read(pty_, buffer, sizeof buffer);
        if (n > 0) seen_.append(buffer, static_cast<std::size_t>(n));
    }

private:
    steady::time_point started_;
    int pty_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

constexpr const char* title = "Z U M I";

std::optional<double> launch(const std::string& program, bool mute) {
    Game game(program, mute);
    return game.seconds_until(title, std::chrono::seconds(10));
}

// The CPU over `seconds` of the speed question, once the tune is done and three seconds more
// have passed for the device to close.
std::optional<double> silent_cpu(const std::string& program, bool mute, double seconds) {
    Game game(program, mute);
    if (!game.seconds_until("Choose speed", std::chrono::seconds(20))) return std::nullopt;
    const auto settle = steady::now() + std::chrono::seconds(3);
    while (steady::now() < settle) game.drain(std::chrono::milliseconds(50));
    const auto before = game.cpu_seconds();
    const auto end = steady::now() + std::chrono::duration<double>(seconds);
    while (steady::now() < end) game.drain(std::chrono::milliseconds(100));
    // A thread that ended meanwhile takes its time with it: a little too low then.
    double cpu = 0;
    for (const auto& [thread, after] : game.cpu_seconds())
        cpu += after - (before.contains(thread) ? before.at(thread) : 0.0);
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::string program = ZUMIDOX_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--quick") quick = true;
        else program = argv[i];
    }
    const int pairs = quick ? 1 : 5;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    std::printf("launch_bench: %s, SDL driver %s, %d pair%s\n", program.c_str(),
                driver != nullptr ? driver : "(SDL's default)", pairs, pairs == 1 ? "" : "s");

    std::vector<double> sound, muted;
    for (int i = 0; i < pairs; ++i) {
        // Taken in turns, each first every other time, so a machine's drift falls on both.
        for (const bool mute : i % 2 == 0 ? std::vector{false, true} : std::vector{true, false}) {
            const auto t = launch(program, mute);
            if (!t) {
                std::printf("  the title did not show within 10 s%s\n", mute ? " with --mute" : "");
                return 1;
            }
            (mute ? muted : sound).push_back(*t * 1000);
        }
    }
    const auto list = [](const std::vector<double>& v) {
        std::string s;
        for (const double x : v) {
            char one[16];
            std::snprintf(one, sizeof one, " %.0f", x);
            s += one;
        }
        return s;
    };
    std::printf("launch to title, ms   with sound:%s  median %.1f\n", list(sound).c_str(), median(sound));
    std::printf("                      --mute:    %s  median %.1f\n", list(muted).c_str(), median(muted));
    std::printf("                      with sound less --mute: %+.1f ms (medians)\n", median(sound) - median(muted));

    const double seconds = quick ? 1 : 10;
    const int cpu_pairs = quick ? 1 : 3;
    std::vector<double> cpu_sound, cpu_muted;
    for (int i = 0; i < cpu_pairs; ++i) {
        for (const bool mute : {false, true}) {
            const auto cpu = silent_cpu(program, mute, seconds);
            if (!cpu) {
                std::printf("  the speed question did not show within 20 s%s\n", mute ? " with --mute" : "");
                return 1;
            }
            (mute ? cpu_muted : cpu_sound).push_back(*cpu / seconds * 100);
        }
    }
    std::printf("silent title, %.0f s, CPU in %% of a core (median of %d): with sound %.4f, --mute %.4f, "
                "difference %+.4f points\n",
                seconds, cpu_pairs, median(cpu_sound), median(cpu_muted), median(cpu_sound) - median(cpu_muted));
    return 0;
}

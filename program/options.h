#pragma once
// The command line.
#include <optional>
#include <string>
#include <vector>

namespace zumi {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string script;       // --script FILE (headless)
    std::optional<bool> mono; // --mono / --colour; unset: decided by the terminal
    bool mute = false;
    int volume = 70;          // 0..100
    std::string wav;          // --wav FILE
    std::string record;       // --record FILE
    std::string replay;       // --replay FILE
};

// Throws UsageError with a message for an unknown option, a missing or bad value, or a
// combination that makes no sense.
struct UsageError {
    std::string message;
};

Options parse_options(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace zumi

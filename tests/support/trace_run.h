// SPDX-License-Identifier: MIT
#pragma once
// Whole runs of the game binary on a script, compared with a trace byte for byte: for the
// shared examples and the corpus of recorded games.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zumi::trace_run {

namespace fs = std::filesystem;

// The names (without .script) of the scripts in a folder, sorted; none when it is missing.
inline std::vector<std::string> script_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A script's name as a test's name.
inline std::string test_id(const std::string& name) {
    std::string id;
    for (const char c : name) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Output {
    std::string text;
    int status = -1;
};

// Runs a shell command and collects its standard output.
inline Output run(const std::string& command) {
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The trace of a headless run of the script.
inline Output headless_trace(const std::string& binary, const fs::path& script) {
    return run(quoted(binary) + " --headless --script " + quoted(script.string()));
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where two traces part: the line number and both lines, or empty when they agree.
inline std::string first_difference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return {};
    std::istringstream e(expected), a(actual);
    std::string el, al;
    for (int line = 1;; ++line) {
        const bool more_e = static_cast<bool>(std::getline(e, el));
        const bool more_a = static_cast<bool>(std::getline(a, al));
        if (!more_e && !more_a) return "the traces differ only in their line ends";
        if (!more_e || !more_a || el != al) {
            return "first difference at line " + std::to_string(line) + "\n  expected: " +
                   (more_e ? el : "(end of trace)") + "\n  actual:   " + (more_a ? al : "(end of trace)");
        }
    }
}

}  // namespace zumi::trace_run

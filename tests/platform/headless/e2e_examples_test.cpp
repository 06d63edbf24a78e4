// The shared example scripts, run through the game binary: each trace must come out byte for
// byte as recorded.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path examples_dir = ZUMIDOX_EXAMPLES;
const std::string binary = ZUMIDOX_BINARY;

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(examples_dir, ec))
        if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Output {
    std::string text;
    int status = -1;
};

// Runs a shell command and collects its standard output.
Output run(const std::string& command) {
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where two traces part: the line number and both lines, or empty when they agree.
std::string first_difference(const std::string& expected, const std::string& actual) {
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

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, TraceMatchesByteForByte) {
    const fs::path script = examples_dir / (GetParam() + ".script");
    const fs::path trace = examples_dir / (GetParam() + ".trace");
    ASSERT_TRUE(fs::exists(trace)) << trace << " is missing";
    const Output out = run(quoted(binary) + " --headless --script " + quoted(script.string()));
    ASSERT_NE(out.status, 2) << "the script was refused";
    const std::string difference = first_difference(read_file(trace), out.text);
    EXPECT_TRUE(difference.empty()) << GetParam() << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(Shared, Example, ::testing::ValuesIn(example_names()),
                         [](const auto& name) {
                             std::string id;
                             for (const char c : name.param) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return id;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Example);

TEST(Examples, ArePresent) {
    if (!fs::is_directory(examples_dir))
        GTEST_SKIP() << "no example folder at " << examples_dir << ": the example traces were not checked";
    EXPECT_FALSE(example_names().empty()) << "no .script files in " << examples_dir;
}

// A script of this text in a file of its own.
fs::path script_file(std::string_view name, std::string_view text) {
    const fs::path path = fs::temp_directory_path() /
                          ("zumidox-e2e-" + std::string(name) + "-" + std::to_string(::getpid()) + ".script");
    std::ofstream(path) << text;
    return path;
}

TEST(Headless, RefusesAMalformedScriptWithStatus2) {
    const fs::path script = script_file("malformed", "at q1 press 2\nat q2 press sideways\n");
    const Output out = run(quoted(binary) + " --headless --script " + quoted(script.string()) + " 2>&1 >/dev/null");
    fs::remove(script);
    EXPECT_EQ(out.status, 2);
    EXPECT_NE(out.text.find(script.string() + ":2:"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("sideways"), std::string::npos) << out.text;

    const Output missing = run(quoted(binary) + " --headless --script /nonexistent/none.script 2>&1 >/dev/null");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.text.find("/nonexistent/none.script"), std::string::npos) << missing.text;
}

TEST(Headless, ATraceThatCannotBeWrittenIsAFailure) {
    const fs::path script = script_file("full", "at q1 press 2\nat q2 press n\n");
    const Output out = run(quoted(binary) + " --headless --script " + quoted(script.string()) + " 2>&1 >/dev/full");
    fs::remove(script);
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.text.find("cannot write the trace"), std::string::npos) << out.text;
}

}  // namespace

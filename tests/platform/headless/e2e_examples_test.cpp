// SPDX-License-Identifier: MIT
// The shared example scripts, run through the game binary: each trace must come out byte for
// byte as recorded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/trace_run.h"

namespace {

using namespace zumi::trace_run;

// Runs the game binary as a separate process and judges it by exit status and text. Each example
// script is played headless and its trace compared with the stored one; the other runs take a
// script written to the temporary folder, or a path that does not exist, and capture the error
// output through the shell. The folder and the binary come from macros the build defines.
const fs::path examples_dir = ZUMIDOX_EXAMPLES;
const std::string binary = ZUMIDOX_BINARY;

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, TraceMatchesByteForByte) {
    const fs::path script = examples_dir / (GetParam() + ".script");
    const fs::path trace = examples_dir / (GetParam() + ".trace");
    ASSERT_TRUE(fs::exists(trace)) << trace << " is missing";
    const Output out = headless_trace(binary, script);
    ASSERT_NE(out.status, 2) << "the script was refused";
    const std::string difference = first_difference(read_file(trace), out.text);
    EXPECT_TRUE(difference.empty()) << GetParam() << ": " << difference;
}

// The folder is listed when GoogleTest registers its tests, so a script added later needs no
// rebuild.
INSTANTIATE_TEST_SUITE_P(Shared, Example, ::testing::ValuesIn(script_names(examples_dir)),
                         [](const auto& name) { return test_id(name.param); });
// Without this, GoogleTest reports a suite that got no parameters as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Example);

// Without the shared folder beside the clone, this one says so, and is shown as skipped.
TEST(SharedExamples, WereFoundAndRun) {
    // A missing folder is a skip; a folder without scripts is a failure.
    if (!fs::is_directory(examples_dir))
        GTEST_SKIP() << "the shared examples were not found at " << examples_dir
                     << ", so their traces were not run (the corpus in tests/corpus was)";
    EXPECT_FALSE(script_names(examples_dir).empty()) << "no .script files in " << examples_dir;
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
    // The order of the redirections matters: stderr is first sent to the captured pipe, then
    // stdout alone is dropped. Reversed, both would be lost.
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

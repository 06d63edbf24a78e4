// SPDX-License-Identifier: MIT
// A script read from its file as the run goes plays as the same script held whole, is refused
// with the same words, and a file changed under the run stops it rather than playing on.
#include "platform/records/script_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/records/replay_end.h"
#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

// A file of this test's own: ctest runs the tests side by side.
std::string file_of(const std::string& text) {
    const std::string path = testing::TempDir() + "zumidox-script-file-" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + ".script";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

// The trace of the whole program, or the error that stopped it.
std::string trace_of(const Script& script) {
    std::ostringstream out;
    try {
        HeadlessMachine machine(script, out);
        SilentSpeaker speaker;
        Game game(machine, machine, speaker, script.display, script.limit, script.start_hundredths);
        machine.attach(game.screen);
        run_program(game);
    } catch (const ScriptError& e) {
        return std::string("stopped: ") + e.what();
    }
    return out.str();
}

// Comment lines of every length up to a few hundred bytes, so that lines cross the ends of
// the blocks the file is read in.
std::string padding(std::size_t bytes) {
    std::string text;
    for (std::size_t n = 0; text.size() < bytes; ++n) text += "# " + std::string(n % 300, 'x') + "\n";
    return text;
}

// Question 1 starts polling at tick 4296000; its press is taken at 4297193, where a press at
// 4297000t is taken too: the two go to the keyboard in script order, and the first answers.
// Player step 3 ends at 4633193 and its presses are taken at 4633289, with one at 4633250t.
const std::string answered_by_line =
    "limit 40\nat 4297000t press 3\nat q1 press 2\nat 4633250t press up\nat p3 press left\n"
    "at p3 press down\nat p5 expect 0470f7b19d55ee48\nat 20000 screen\nat q2 press n\n";

TEST(ScriptFile, PlaysAsTheSameScriptHeldWhole) {
    struct Case {
        const char* what;
        std::string text;
        bool left_in_file;
    };
    const Case cases[] = {
        {"every kind of moment, due together", answered_by_line, true},
        {"the same the other way round", "limit 40\nat q1 press 2\nat 4297000t press 3\nat p3 press left\n"
                                         "at 4633250t press up\nat q2 press n\n", true},
        {"lines over the ends of blocks, CR LF, no last line end",
         padding(20000) + "at q1 press 2\r\n" + padding(40000) + "at 7000 press left\nat p40 press up\n" +
             "# " + std::string(50000, 'y') + "\n" + "at 9000 press right\r\nat q2 press n",
         true},
        {"presses out of order, held whole", "limit 40\nat 9000 press up\nat q1 press 2\nat 7000 press left\n"
                                             "at q2 press n\n", false},
        {"checks out of order, held whole", "limit 40\nat q1 press 2\nat p5 expect 0470f7b19d55ee48\n"
                                            "at p2 expect 0000000000000000\nat q2 press n\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Script loaded = load_script(file_of(c.text));
        EXPECT_EQ(loaded.file != nullptr, c.left_in_file);
        EXPECT_EQ(loaded.presses.empty(), c.left_in_file);
        EXPECT_EQ(trace_of(loaded), trace_of(script_from(c.text)));
    }
    // The line order decides, not the kind of moment.
    EXPECT_NE(trace_of(script_from(cases[0].text)).find("Q 4297193 speed 3"), std::string::npos);
    EXPECT_NE(trace_of(script_from(cases[1].text)).find("Q 4297193 speed 2"), std::string::npos);
}

TEST(ScriptFile, IsRefusedWithTheWordsOfTheScriptReader) {
    const std::string deep = padding(40000);
    const std::string cases[] = {
        deep + "at q1 press 2\nat 100 press nothing\n",
        deep + "at 5 press up\n" + std::string(70000, '#') + "\nat 6 press up\n",
        deep + "at 5 press up\n#" + std::string(70000, ' '),
        deep + "at 5 press up\nat p0 press down",
    };
    for (const std::string& text : cases) {
        const std::string path = file_of(text);
        std::string read_whole = "(taken)", from_file = "(taken)";
        try {
            std::istringstream in(text);
            parse_script(in, path);
        } catch (const ScriptError& e) {
            read_whole = e.what();
        }
        try {
            load_script(path);
        } catch (const ScriptError& e) {
            from_file = e.what();
        }
        EXPECT_EQ(from_file, read_whole);
        EXPECT_NE(read_whole, "(taken)");
    }
}

TEST(ScriptFile, ARecordCutInItsLastLinePlaysToTheLineBefore) {
    // A crash may cut a line anywhere, even where what is left reads as a whole press.
    for (const std::string& whole : {padding(20000) + answered_by_line, "at 9000 press up\n" + answered_by_line}) {
        const Script record = load_record(file_of(whole + "at 300 press 1"));
        EXPECT_GT(record.cut_in_line, 0);
        EXPECT_EQ(trace_of(record), trace_of(script_from(whole)));
    }
}

TEST(ScriptFile, AFileThatChangesWhileItPlaysStopsTheRunOrPlaysAsItWasRead) {
    // Presses either side of 48 KB of comments: the later ones are read well into the run.
    const std::string text = "limit 60\nat q1 press 2\nat 6000 press left\nat 8000 press up\n" + padding(48000) +
                             "at 20000 press right\nat 30000 press down\nat q2 press n\n";
    const std::string as_read = trace_of(script_from(text));
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        bool stops;
    };
    const Case cases[] = {
        {"a byte changed in place",
         [](const std::string& path) {
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(40000);
             f.put('!');
         },
         true},
        {"cut short", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 30000), 0); }, true},
        {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "at 1000 press up\n"; }, false},
        {"removed", [](const std::string& path) { std::remove(path.c_str()); }, false},
        {"replaced",
         [](const std::string& path) {
             const std::string other = path + ".new";
             std::ofstream(other) << "at 1000 press up\n";
             ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file_of(text);
        const Script script = load_script(path);
        ASSERT_NE(script.file, nullptr);
        c.change(path);
        const std::string trace = trace_of(script);
        if (c.stops) EXPECT_EQ(trace, "stopped: " + path + ": changed while the run read it");
        else EXPECT_EQ(trace, as_read);
        std::remove(path.c_str());
    }
}

TEST(ScriptFile, APipeIsReadWholeAtOnce) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], answered_by_line.data(), answered_by_line.size()),
              static_cast<ssize_t>(answered_by_line.size()));
    close(ends[1]);
    const Script script = load_script("/proc/self/fd/" + std::to_string(ends[0]));
    close(ends[0]);
    EXPECT_EQ(script.file, nullptr);
    EXPECT_EQ(trace_of(script), trace_of(script_from(answered_by_line)));
}

}  // namespace
}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/files/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zumi {
namespace {

namespace fs = std::filesystem;

// Exercises OutputFile on real files: what opening does to a path that is taken or free, when old
// content goes, and which error remains after several failures. Tests seed files with put() and
// read the disk back with text_of(), in places while the OutputFile is still open, so what was
// written goes through flush() or close() before it is compared. SetUp makes a folder named after
// the process and TearDown deletes it with its contents.
class OutputFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("output-file-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string text_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path dir_;
};

TEST_F(OutputFileTest, AFileFoundIsUntouchedUntilTheFirstWriteEmptiesIt) {
    const std::string p = path("found");
    put(p, "a longer text that was there");
    OutputFile file(p);
    ASSERT_TRUE(file.is_open()) << file.error();
    EXPECT_EQ(text_of(p), "a longer text that was there");
    EXPECT_TRUE(file.write("new") && file.flush());
    EXPECT_EQ(text_of(p), "new");
    // One byte is replaced in place, so "new" becomes "New" and the length stays 3.
    EXPECT_TRUE(file.write_at(0, "N") && file.close());
    EXPECT_EQ(text_of(p), "New");
}

TEST_F(OutputFileTest, ARefusedStartRemovesOnlyAFileItMade) {
    const std::string made = path("made"), found = path("found");
    put(found, "keep");
    OutputFile(made).discard();
    OutputFile(found).discard();
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(text_of(found), "keep");
}

TEST_F(OutputFileTest, AFileMadeAnewIsNeverOneThatIsThereNorASymlink) {
    const std::string target = path("target"), link = path("link");
    put(target, "keep");
    fs::create_symlink(target, link);
    for (const std::string& p : {target, link}) {
        OutputFile file(p, Opening::anew);
        EXPECT_FALSE(file.is_open()) << p;
        EXPECT_EQ(file.error(), "cannot create " + p + ": File exists");
    }
    EXPECT_EQ(text_of(target), "keep");
}

TEST_F(OutputFileTest, TheFirstFailureIsKeptWithTheNameEscaped) {
    // The literal is split because c is a hex digit: in one piece the escape would read as \x1bc.
    const std::string missing = path("no-folder/e\x1b" "c");
    EXPECT_EQ(OutputFile(missing).error(), "cannot create " + dir_.string() + "/no-folder/e\\x1bc: No such file or directory");

    OutputFile full("/dev/full");
    ASSERT_TRUE(full.is_open()) << full.error();
    // /dev/full opens normally but refuses data with ENOSPC. The failure may show at the write or
    // only at the flush, so the pair is checked as one.
    EXPECT_FALSE(full.write("x") && full.flush());
    EXPECT_EQ(full.error(), "cannot write /dev/full: No space left on device");
    full.fail("something else");
    EXPECT_FALSE(full.write("y"));
    EXPECT_FALSE(full.close());
    EXPECT_EQ(full.error(), "cannot write /dev/full: No space left on device");
}

TEST_F(OutputFileTest, AFaultOfTheWritersOwnStopsTheWritingButNotTheHeadersCounts) {
    const std::string p = path("full");
    OutputFile file(p);
    EXPECT_TRUE(file.write("0000 data"));
    file.fail("the file is full");
    EXPECT_FALSE(file.write(" more"));
    // After fail() the appended " more" is refused, yet this overwrite still lands: "0000 data"
    // becomes "0009 data".
    file.write_at(0, "0009");
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.error(), "the file is full");
    EXPECT_EQ(text_of(p), "0009 data");
}

}  // namespace
}  // namespace zumi

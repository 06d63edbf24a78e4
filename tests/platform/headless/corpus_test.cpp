// SPDX-License-Identifier: MIT
// The corpus of recorded games in tests/corpus, run through the game binary: each trace must
// come out byte for byte as stored. The traces are kept gzipped; tools/make-corpus.py writes
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/trace_run.h"

namespace {

using namespace zumi::trace_run;

const fs::path corpus_dir = ZUMIDOX_CORPUS;
const std::string binary = ZUMIDOX_BINARY;

// The games as the build found them in the folder, sorted.
std::vector<std::string> corpus_games() {
    std::istringstream names(ZUMIDOX_CORPUS_GAMES);
    std::vector<std::string> games;
    for (std::string name; names >> name;) games.push_back(name);
    std::sort(games.begin(), games.end());
    return games;
}

class Game : public ::testing::TestWithParam<std::string> {};

TEST_P(Game, TraceMatchesByteForByte) {
    const fs::path script = corpus_dir / (GetParam() + ".script");
    const fs::path trace = corpus_dir / (GetParam() + ".trace.gz");
    ASSERT_TRUE(fs::exists(trace)) << trace << " is missing";
    const Output expected = run("gzip -dc " + quoted(trace.string()));
    ASSERT_EQ(expected.status, 0) << "cannot unpack " << trace;
    const Output out = headless_trace(binary, script);
    ASSERT_NE(out.status, 2) << "the script was refused";
    const std::string difference = first_difference(expected.text, out.text);
    EXPECT_TRUE(difference.empty()) << GetParam() << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(Recorded, Game, ::testing::ValuesIn(corpus_games()),
                         [](const auto& name) { return test_id(name.param); });

}  // namespace

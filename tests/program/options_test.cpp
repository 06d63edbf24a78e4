// SPDX-License-Identifier: MIT
#include "program/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

namespace zumi {
namespace {

// Checks the command line parser by the options it returns, the one-line message it refuses with,
// and the option names its help and the man page give. Accepted lines go straight to
// parse_options, while refused ones pass through refusal, which turns the thrown UsageError into
// text to compare. Splitting happens at white space, so arguments that are empty or hold a space
// are written as lists instead.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string refusal(const std::vector<std::string>& args) {
    try {
        // Only UsageError is caught; an exception of another type leaves the helper and fails the
        // test. Arguments that are wrongly accepted give "(accepted)", which matches none of the
        // expected messages.
        parse_options(args);
    } catch (const UsageError& e) {
        return e.message;
    }
    return "(accepted)";
}

TEST(Options, ValuesComeAfterAnEqualsSignOrAsTheNextWord) {
    // The three lines must mean the same. The last one also shortens names: --vol and --rec each
    // fit a single option.
    for (const char* line : {"--volume 5 --wav a.wav --record r", "--volume=5 --wav=a.wav --record=r",
                             "--vol=5 --wav a.wav --rec r"}) {
        const Options o = parse_options(words(line));
        EXPECT_EQ(o.volume, 5) << line;
        EXPECT_EQ(o.wav, "a.wav") << line;
        EXPECT_EQ(o.record, "r") << line;
    }
    // A value may start with dashes or hold an equals sign; it is taken as it is.
    const Options o = parse_options({"--headless", "--script", "--odd=name", "--wav=x=y"});
    EXPECT_EQ(o.script, "--odd=name");
    // The value begins after the first equals sign, so a later one belongs to it.
    EXPECT_EQ(o.wav, "x=y");
    // --col begins both --color and --colour, yet it is not ambiguous, because both spellings mean
    // the same.
    EXPECT_EQ(parse_options({"--col"}).mono, false);
    EXPECT_EQ(parse_options({"--color", "--colour"}).mono, false);
    EXPECT_EQ(parse_options({"--mono", "--mono"}).mono, true);
    EXPECT_TRUE(parse_options({"-h"}).help);
    // --check takes every word after it as a record, an option's name too.
    EXPECT_EQ(parse_options({"--check", "a.rec", "b.rec", "--mute"}).check,
              (std::vector<std::string>{"a.rec", "b.rec", "--mute"}));
    EXPECT_EQ(parse_options({"--check=a.rec"}).check, std::vector<std::string>{"a.rec"});
    // Without a word after it, --watch falls back to "last".
    EXPECT_EQ(parse_options({"--watch"}).watch, "last");
    EXPECT_EQ(parse_options({"--mute", "--watch", "3"}).watch, "3");
    // Both ends of the range are allowed.
    EXPECT_TRUE(parse_options({"--volume", "0"}).volume == 0 && parse_options({"--volume=100"}).volume == 100);
}

TEST(Options, RefusalsSayWhatIsWrongInOneLine) {
    // A shortened name is refused when it fits options of different meaning: --m fits --mono and
    // --mute, --re fits --record and --replay. 4294967301 is 2^32 + 5, which would pass as 5 if it
    // were cut to 32 bits before the range check. Control bytes in an argument come back written
    // out as \x1b and \x07, so the message stays one printable line.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, R"(unknown option "--bogus")"},
        {{"--bogus=1"}, R"(unknown option "--bogus=1")"},
        {{"-x"}, R"(unknown option "-x")"},
        {{"--m"}, R"(ambiguous option "--m")"},
        {{"--re=f"}, R"(ambiguous option "--re=f")"},
        {{"--mute=yes"}, "--mute takes no value"},
        {{"--wav"}, "--wav needs a value"},
        {{"--wav", ""}, "--wav takes a file name, not an empty one"},
        {{"--record="}, "--record takes a file name, not an empty one"},
        {{"--volume", " 5"}, R"(--volume takes a number from 0 to 100, not " 5")"},
        {{"--volume", "+5"}, R"(--volume takes a number from 0 to 100, not "+5")"},
        {{"--volume", "-0"}, R"(--volume takes a number from 0 to 100, not "-0")"},
        {{"--volume", "5 "}, R"(--volume takes a number from 0 to 100, not "5 ")"},
        {{"--volume", "101"}, R"(--volume takes a number from 0 to 100, not "101")"},
        {{"--volume", "4294967301"}, R"(--volume takes a number from 0 to 100, not "4294967301")"},
        {{"--volume="}, R"(--volume takes a number from 0 to 100, not "")"},
        {{"--mono", "--colour"}, "--mono and --colour contradict each other"},
        {{"--color", "--mono"}, "--mono and --colour contradict each other"},
        {{"play"}, R"(unexpected argument "play")"},
        {{"--", "--mute"}, R"(unexpected argument "--mute")"},
        {{"--bogus\x1b]0;x\a"}, R"(unknown option "--bogus\x1b]0;x\x07")"},
        {{"--headless"}, "--headless needs --script FILE"},
        {{"--script", "s"}, "--script goes with --headless"},
        {{"--headless", "--script", "s", "--mono"}, "a headless run takes its display kind and presses from the script"},
        {{"--record", "r", "--replay", "p"}, "--record and --replay do not go together"},
        {{"--check", "a.rec", "--mute"}, "--check takes record files and no other option"},
        {{"--w", "a.wav"}, R"(ambiguous option "--w")"},
        {{"--watch", "--record", "r"}, "--watch takes its record's display kind and presses, and makes no file"},
        {{"--watch", "a.rec", "b.rec"}, R"(unexpected argument "a.rec")"},
        {{"--replay", "p", "--check", "a.rec"}, "--check takes record files and no other option"},
        {{"--check", "a.rec", ""}, "--check takes a file name, not an empty one"},
    };
    for (const auto& c : cases) {
        std::string line;
        // Joined only to show the arguments when a case fails.
        for (const std::string& a : c.args) line += a + ' ';
        EXPECT_EQ(refusal(c.args), c.message) << line;
    }
}

TEST(Options, TheHelpFitsAn80x25TerminalAndShowsEveryValueForm) {
    std::istringstream help(usage_text());
    int rows = 0;
    // At most 79 characters, so that a line never fills the last column of an 80-column terminal,
    // where some would wrap or leave an empty row.
    for (std::string line; std::getline(help, line); ++rows) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_LE(rows, 25);
    for (const char* shown : {"--volume=N", "--wav=FILE", "--record=FILE", "--replay=FILE", "--script=FILE", "--mono",
                              "--colour", "--mute", "--headless", "--version"})
        EXPECT_NE(usage_text().find(shown), std::string::npos) << shown;
}

// The options named in a text: every "--name" in it.
std::set<std::string> options_named(const std::string& text) {
    std::set<std::string> names;
    // The group leaves out the dashes and stops at the equals sign, so "--volume=N" gives
    // "volume". A single dash, as in -h, does not match.
    static const std::regex option("--([a-z][a-z-]*)");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), option); m != std::sregex_iterator(); ++m)
        names.insert((*m)[1]);
    return names;
}

TEST(Options, TheHelpsUsageAndTheManPagesSynopsisNameEveryOption) {
    const std::vector<std::string> names = option_names();
    const std::set<std::string> every(names.begin(), names.end());

    const std::string help = usage_text();
    // Only the part before the first blank line is read, so an option explained further down but
    // left out of the usage still fails. Comparing whole sets also catches a name in the text that
    // the parser does not have.
    EXPECT_EQ(options_named(help.substr(0, help.find("\n\n"))), every) << help;

    std::ifstream page(ZUMIDOX_MAN_PAGE);
    ASSERT_TRUE(page) << "cannot read " << ZUMIDOX_MAN_PAGE;
    const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    const std::size_t from = text.find(".SH SYNOPSIS");
    // Searching from one past the heading keeps it from finding itself. If no section follows, the
    // result is npos and the substr below runs to the end of the page.
    const std::size_t to = text.find(".SH", from + 1);
    // This has to come before the substr, which throws when its start is npos.
    ASSERT_NE(from, std::string::npos);
    // In the page's source a dash is "\-".
    const std::string synopsis = std::regex_replace(text.substr(from, to - from), std::regex(R"(\\-)"), "-");
    EXPECT_EQ(options_named(synopsis), every) << synopsis;
}

}  // namespace
}  // namespace zumi

// SPDX-License-Identifier: MIT
// The history of games: what a record says of its games, and an index that never loses one.
#include "platform/history/history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zumi {
namespace {

namespace fs = std::filesystem;

// A game at fast speed, broken off after a few steps; and a slower one in monochrome.
constexpr const char* fast_game =
    "at q1 press 3\n"
    "at p3 press left\n"
    "at p25 press break\n";

// Breaks off at p12 where the fast game goes on to p25; the summary test relies on it eating fewer
// dots.
constexpr const char* slow_game =
    "display mono\n"
    "at q1 press 1\n"
    "at p2 press right\n"
    "at p12 press break\n";

Script script_of(const std::string& text) {
    std::istringstream in(text);
    return parse_script(in, "test");
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) / ("zumidox-history-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder left by an earlier run is cleared before the test
        // starts.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A file of the same name is overwritten, which lets a test mend a damaged record in place.
    fs::path write_record(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name) << text;
        return folder_ / name;
    }
    std::vector<std::string> files(const std::vector<HistoryEntry>& games) {
        std::vector<std::string> names;
        for (const HistoryEntry& e : games) names.push_back(e.file);
        return names;
    }

    fs::path folder_;
};

TEST(GameSummary, TellsTheSpeedTheDotsTheDisplayAndTheLength) {
    const GameSummary fast = summarize(script_of(fast_game));
    EXPECT_EQ(fast.speed, '3');
    EXPECT_FALSE(fast.mono);
    EXPECT_EQ(fast.games, 1);
    EXPECT_GT(fast.dots, 0);
    EXPECT_FALSE(fast.fastest_win);
    EXPECT_GT(fast.length, 0u);
    EXPECT_TRUE(fast.checked);

    const GameSummary slow = summarize(script_of(slow_game));
    EXPECT_EQ(slow.speed, '1');
    EXPECT_TRUE(slow.mono);
    EXPECT_LT(slow.dots, fast.dots);

    // A record that parts from its game is still summed up, and says so.
    const GameSummary parted = summarize(script_of(std::string(slow_game) + "at p3 expect 0123456789abcdef\n"));
    EXPECT_FALSE(parted.checked);
}

TEST(GameSummary, SaysTheGamesTheBestDotsAndTheWinsInWords) {
    struct Case {
        GameSummary summary;
        const char* games;
        const char* dots;
    };
    // Times are in ticks, so 2 * minute + 11 * ticks_per_second must read as 2:11.
    const Tick minute = 60 * ticks_per_second;
    // The cases pair up around the changes in wording: "best" appears once there is more than one
    // game, and "the fastest in" once there is more than one win. 65 seconds must read 1:05, with
    // the seconds padded to two digits.
    const Case cases[] = {
        {GameSummary{.games = 1, .dots = 76, .fastest_win = std::nullopt}, "1 game", "76 of 468 dots"},
        {GameSummary{.games = 1, .dots = 468, .wins = 1, .fastest_win = 2 * minute + 11 * ticks_per_second},
         "1 game", "468 of 468 dots, 1 win in 2:11"},
        {GameSummary{.games = 3, .dots = 468, .wins = 1, .fastest_win = 2 * minute + 11 * ticks_per_second},
         "3 games", "best 468 of 468 dots, 1 win in 2:11"},
        {GameSummary{.games = 2, .dots = 468, .wins = 2, .fastest_win = minute + 5 * ticks_per_second},
         "2 games", "best 468 of 468 dots, 2 wins, the fastest in 1:05"},
        {GameSummary{.games = 2, .dots = 0, .fastest_win = std::nullopt}, "2 games", "best 0 of 468 dots"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(games_in_words(c.summary), c.games);
        EXPECT_EQ(dots_in_words(c.summary), c.dots);
    }
}

TEST_F(HistoryTest, AddsGamesInTheOrderTheyStartedAndFindsThemByNumber) {
    History history(folder_);
    const fs::path later = write_record("game-20261220-101500-2.rec", slow_game);
    const fs::path earlier = write_record("game-20261220-101000-1.rec", fast_game);
    // The later game is added first, so a history that kept the order of adding would fail the
    // comparison below.
    history.add(later);
    history.add(earlier);
    const std::vector<HistoryEntry> games = history.games();
    ASSERT_EQ(files(games), (std::vector<std::string>{earlier.filename(), later.filename()}));
    EXPECT_EQ(games[0].date, "2026-12-20 10:10");
    EXPECT_EQ(games[0].summary, summarize(script_of(fast_game)));
    // Numbers count from 1 at the oldest game, and "last" is the newest.
    EXPECT_EQ(history.record_of("1"), earlier);
    EXPECT_EQ(history.record_of("last"), later);
    // With two games, 0 and 3 lie just outside the range on either side; they must throw and not
    // be moved to the nearest game.
    for (const char* word : {"0", "3", "99999"}) EXPECT_THROW(history.record_of(word), HistoryError) << word;

    const std::string table = history_table(HistoryListing{games, {}});
    EXPECT_NE(table.find("fast"), std::string::npos);
    EXPECT_NE(table.find("Most dots:"), std::string::npos);
    std::istringstream lines(table);
    // 79 characters keep a line clear of the last column of an 80-column terminal.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(HistoryTest, ADamagedOrStaleIndexIsMadeAgainFromTheRecords) {
    History history(folder_);
    history.add(write_record("game-20261220-101000-1.rec", fast_game));
    history.add(write_record("game-20261220-101500-2.rec", slow_game));
    // The listing every repair must reproduce, summaries included, since the entries are compared
    // whole.
    const std::vector<HistoryEntry> kept = history.games();

    const std::vector<std::string> damages = {
        "",                                         // emptied
        "# file\tdate\n",                           // another header
        "garbage\n",                                // no header at all
    };
    for (const std::string& damage : damages) {
        // The temporary stream closes at the end of this statement, so the damage is on disk
        // before games() reads it.
        std::ofstream(folder_ / "index.tsv") << damage;
        EXPECT_EQ(history.games(), kept) << damage;
    }
    // A line cut short, as by a full disk.
    {
        std::ifstream in(folder_ / "index.tsv");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The old text has been read in full by now, as opening the output empties the same file.
        // Seven characters off the end leave the header and the earlier line whole and break only
        // the last line.
        std::ofstream(folder_ / "index.tsv") << text.substr(0, text.size() - 7);
    }
    EXPECT_EQ(history.games(), kept);
    fs::remove(folder_ / "index.tsv");
    EXPECT_EQ(history.games(), kept);

    // A record left by a game that never reached its end is found; a removed one goes.
    write_record("game-20261220-102000-3.rec", fast_game);
    // Neither this removal nor the new record goes through add(), so games() has to notice both by
    // comparing the index with the folder.
    fs::remove(folder_ / "game-20261220-101000-1.rec");
    EXPECT_EQ(files(history.games()),
              (std::vector<std::string>{"game-20261220-101500-2.rec", "game-20261220-102000-3.rec"}));
}

// The index's text, and whether it is the same file as before (not written again).
struct IndexFile {
    std::string text;
    // A new file put in the index's place has another inode even if its text is the same, so this
    // shows a rewrite that the text alone would hide.
    ino_t inode = 0;
    bool operator==(const IndexFile&) const = default;
};
IndexFile index_file(const fs::path& folder) {
    std::ifstream in(folder / "index.tsv");
    // Zeroed first, so that a folder without an index gives empty text and inode 0.
    struct stat status {};
    ::stat((folder / "index.tsv").c_str(), &status);
    return IndexFile{std::string((std::istreambuf_iterator<char>(in)), {}), status.st_ino};
}

TEST_F(HistoryTest, ADamagedRecordIsListedWithItsReasonAndNotTriedAgain) {
    History history(folder_);
    write_record("game-20261220-101000-1.rec", fast_game);
    // The bad key stands on the second line, hence the ":2:" in the reason expected below. The
    // record is not passed to add(); listing() has to find it.
    const fs::path damaged = write_record("game-20261220-101500-2.rec", "display mono\nat 5 press shift\n");
    const HistoryListing first = history.listing();
    EXPECT_EQ(files(first.games), std::vector<std::string>{"game-20261220-101000-1.rec"});
    ASSERT_EQ(first.damaged.size(), 1u);
    EXPECT_EQ(first.damaged[0].reason, "game-20261220-101500-2.rec:2: unknown key \"shift\"");
    EXPECT_NE(history_table(first).find("Damaged records"), std::string::npos);
    // The listing above has already brought the index up to date, so this is the state later
    // listings must leave alone.
    const IndexFile written = index_file(folder_);
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(history.listing().damaged, first.damaged);
        EXPECT_EQ(index_file(folder_), written) << "the index was written again";
    }
    // Mended, it is summed up again.
    write_record(damaged.filename(), slow_game);
    // The mended text has a different length from the damaged one, so the size kept for the record
    // no longer matches and the old verdict cannot stand.
    EXPECT_EQ(history.listing().games.size(), 2u);
}

// Each line of the index is checked against what a record can hold; one that cannot be so
// is made again from its record, and the index is written once, with one line a record.
TEST_F(HistoryTest, IndexLinesAreCheckedAgainstWhatARecordCanHold) {
    History history(folder_);
    history.add(write_record("game-20261220-101000-1.rec", fast_game));
    history.add(write_record("game-20261220-101500-2.rec", slow_game));
    const std::vector<HistoryEntry> kept = history.games();
    const std::string text = index_file(folder_).text;
    // Offsets just past the header and just past the first record's line. They let a case swap
    // that one line while the header and the second record stay as they were.
    const std::size_t first_line = text.find('\n') + 1, second_line = text.find('\n', first_line) + 1;
    // The last - 1 drops the newline, which edited() and the doubled line add back themselves.
    const std::string line = text.substr(first_line, second_line - first_line - 1);
    // The line with its field k (from 0: file, size, changed, date, speed, display, games,
    // dots, wins, fastest win, length, checked) made `value`.
    const auto edited = [&](std::size_t k, const std::string& value) {
        // Splitting at tabs keeps empty fields in the middle of the line, so k goes on counting
        // columns. Joining puts in a tab only once `out` has text, so field 0 must not be made
        // empty.
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        fields[k] = value;
        std::string out;
        for (const std::string& f : fields) out += (out.empty() ? "" : "\t") + f;
        return out + '\n';
    };
    // Each case but the first spoils one field of the first record's line. 2147483647 still fits a
    // 32-bit int, so only a range check can refuse it, and 469 is one past the board's 468 dots.
    // The tab in the name moves every later field along by one. The size of 1 is a plausible
    // number that only the file on disk contradicts.
    const struct {
        const char* name;
        std::string index;
    } damages[] = {
        {"a line twice", text + line + '\n'},
        {"dots past the board's", text.substr(0, first_line) + edited(7, "2147483647") + text.substr(second_line)},
        {"469 dots", text.substr(0, first_line) + edited(7, "469") + text.substr(second_line)},
        {"no game", text.substr(0, first_line) + edited(6, "0") + text.substr(second_line)},
        {"more wins than games", text.substr(0, first_line) + edited(8, "2") + text.substr(second_line)},
        {"a win longer than the record", text.substr(0, first_line) + edited(9, "999999999") + text.substr(second_line)},
        {"a name with a tab", text.substr(0, first_line) + edited(0, "game-20261220-10\t1000-1.rec") + text.substr(second_line)},
        {"another record's size", text.substr(0, first_line) + edited(1, "1") + text.substr(second_line)},
    };
    for (const auto& damage : damages) {
        std::ofstream(folder_ / "index.tsv") << damage.index;
        EXPECT_EQ(history.games(), kept) << damage.name;
        // Read after games() has made its repair. The text must equal the original exactly, so a
        // doubled line has to be gone and not merely skipped in the listing.
        EXPECT_EQ(index_file(folder_).text, text) << damage.name;
    }
}

TEST_F(HistoryTest, ASymlinkAtTheIndexsNamesIsNeverFollowed) {
    History history(folder_);
    history.add(write_record("game-20261220-101000-1.rec", fast_game));
    const fs::path target = folder_ / "elsewhere";
    std::ofstream(target) << "keep\n";
    // This must be the very name History uses for its new index in this process. If that name
    // changes there and not here, the link is never met and the test passes without testing
    // anything.
    const fs::path temporary = folder_ / ("index.tsv." + std::to_string(::getpid()) + ".new");
    fs::create_symlink(target, temporary);
    // With the index gone, the next games() has to write one and so comes upon the planted link.
    fs::remove(folder_ / "index.tsv");
    EXPECT_EQ(history.games().size(), 1u);
    // symlink_status looks at the name itself; plain status would follow a link and report its
    // target as a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / "index.tsv")));
    std::ifstream in(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "keep\n");
    // A record that is a symlink is no record of the folder.
    fs::create_symlink(folder_ / "game-20261220-101000-1.rec", folder_ / "game-20261220-102000-2.rec");
    EXPECT_EQ(history.games().size(), 1u);
}

TEST_F(HistoryTest, GamesEndingAtOnceAllStayInTheIndex) {
    constexpr int programs = 6;
    std::vector<fs::path> records;
    for (int i = 0; i < programs; ++i)
        records.push_back(write_record("game-20261220-1100" + std::to_string(10 + i) + "-9.rec", slow_game));
    std::vector<pid_t> children;
    for (const fs::path& record : records) {
        // Real processes are used because the index is shared between programs, not threads. Each
        // child opens its own History on the same folder, so nothing in memory can order their
        // updates.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                // A child must leave through _exit on both paths. Returning or throwing would
                // carry it on into the test framework, where it would run TearDown and delete the
                // folder under its siblings.
                History(folder_).add(record);
                _exit(0);
            } catch (...) {
                _exit(1);
            }
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status of its own, so WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Read the index as written, not one made again from the records.
    std::ifstream in(folder_ / "index.tsv");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const fs::path& record : records) EXPECT_NE(text.find(record.filename().string()), std::string::npos);
}

TEST_F(HistoryTest, ARecordCutByACrashIsListedUpToItsCut) {
    History history(folder_);
    const std::string whole = fast_game;
    // Four characters off the end remove "eak" and the newline, so the record stops in the middle
    // of a word at "at p25 press br".
    const fs::path cut = write_record("game-20261220-101000-1.rec", whole.substr(0, whole.size() - 4));
    const std::vector<HistoryEntry> games = history.games();
    ASSERT_EQ(files(games), std::vector<std::string>{cut.filename()});
    // The torn last line must not turn the record into a damaged one: the game before the cut
    // still counts, and "last" still finds it.
    EXPECT_EQ(games[0].summary.games, 1);
    EXPECT_EQ(history.record_of("last"), cut);
}

TEST_F(HistoryTest, ARecordWithNoGameIsNotKept) {
    History history(folder_);
    // Only f1 is pressed and no speed is chosen, so no game starts. add() must then delete the
    // record file itself, not just leave it out of the index.
    const fs::path quit_at_title = write_record("game-20261220-101000-1.rec", "at 500 press f1\n");
    history.add(quit_at_title);
    EXPECT_FALSE(fs::exists(quit_at_title));
    EXPECT_TRUE(history.games().empty());
}

TEST_F(HistoryTest, AFolderThatCannotBeMadeCostsTheHistoryNotTheGame) {
    // A regular file where a parent folder is needed makes creation fail whatever the user's
    // rights, so the test also holds when run as root.
    std::ofstream(folder_ / "a-file") << "not a folder";
    KeptGame kept(folder_ / "a-file" / "zumidox");
    // The constructor does not throw. The null recorder tells the caller that nothing is being
    // recorded, and the reason is held back until finish().
    EXPECT_EQ(kept.recorder(), nullptr);
    const std::string why = kept.finish();
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(why.rfind("this game is not kept in the history: cannot make ", 0), 0u) << why;
    // With no folder given there is no failure to report, so the message is empty.
    EXPECT_EQ(KeptGame(std::nullopt).finish(), "");
}

TEST(HistoryWords, LastAndNumbersNameGamesEverythingElseIsAPath) {
    // Only the form of the word counts here, as no history is at hand; whether such a game exists
    // is for record_of() to say.
    for (const char* word : {"last", "1", "42"}) EXPECT_TRUE(names_history_game(word)) << word;
    // "12345678901" is all digits but too large for 32 bits, and it counts as a path, as does
    // "Last" with its capital.
    for (const char* word : {"", "./3", "Last", "1a", "-1", "game.rec", "12345678901"})
        EXPECT_FALSE(names_history_game(word)) << word;
}

}  // namespace
}  // namespace zumi

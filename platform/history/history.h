// SPDX-License-Identifier: MIT
#pragma once
// The games kept in the player's data folder: each game's record as a file of its own,
// written as it goes, and a small index of what each record holds. The index is only ever a
// summary of the records, brought up to date a record at a time: a line that no longer fits
// its record (or is damaged) is made again from the record alone. Records are summed up with
// no lock held; only the index's merge and rename go under one, so two games that end at
// once both stay in it and neither waits on the other's summary. A folder that cannot be
// written is still read.
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/run_files.h"
#include "platform/records/recorder.h"
#include "platform/records/summary.h"

namespace zumi {

struct HistoryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct HistoryEntry {
    std::string file;  // the record's name in the folder
    std::string date;  // "YYYY-MM-DD HH:MM", local time at its start
    GameSummary summary;

    bool operator==(const HistoryEntry&) const = default;
};

// A record that cannot be summed up, with the reason; it is not tried again until it changes.
struct DamagedRecord {
    std::string file;
    std::string reason;

    bool operator==(const DamagedRecord&) const = default;
};

struct HistoryListing {
    std::vector<HistoryEntry> games;  // oldest first
    std::vector<DamagedRecord> damaged;
};

class History {
public:
    // $XDG_DATA_HOME/zumidox, else ~/.local/share/zumidox; none when ZUMIDOX_NO_HISTORY is
    // set (to anything but an empty word) or no home is known.
    static std::optional<std::filesystem::path> folder_from_environment();
    // The folder, kept or not: $XDG_DATA_HOME/zumidox, else ~/.local/share/zumidox.
    static std::optional<std::filesystem::path> data_folder();

    // A name the history keeps for its own files in its folder: the index, its lock and
    // temporary files, and records.
    static bool owns(std::string_view name);

    explicit History(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& folder() const { return folder_; }

    // The path of a new record, named for the time it starts; the folder is made if need be.
    // Throws HistoryError.
    std::filesystem::path new_record(std::time_t start) const;
    // Puts a record (a file of the folder) in the index, or brings its entry up to date; a
    // record in which no game began is removed instead. Throws HistoryError, also when the
    // index cannot be saved.
    void add(const std::filesystem::path& record) const;
    // Every game and every damaged record, the index saved where it can be. Throws
    // HistoryError when the folder cannot be read.
    HistoryListing listing() const;
    std::vector<HistoryEntry> games() const { return listing().games; }
    // The record of the game a word names (see names_history_game). Throws HistoryError
    // when there is no such game.
    std::filesystem::path record_of(const std::string& word) const;

private:
    std::filesystem::path folder_;
};

// The record of a terminal game kept in the history, when it can be: a folder that cannot be
// written costs the history, never the game, and is told once, at the end.
class KeptGame {
public:
    // folder: none when no history is wanted.
    explicit KeptGame(const std::optional<std::filesystem::path>& folder);
    // The recorder that writes the kept record, or none.
    Recorder* recorder() { return recorder_ ? &*recorder_ : nullptr; }
    // The game is over: its record goes into the index. Returns why the game is not kept, or
    // empty.
    std::string finish();

private:
    std::optional<History> history_;
    std::filesystem::path path_;
    std::optional<Recorder> recorder_;
    std::string why_not_;
};

// The run's outputs may not be the history's own files (ZUMIDOX_NO_HISTORY or not).
void keep_out_of_history(RunFiles& files);

// The recent games and the best ones, and the damaged records, as a table of lines of at
// most 79 columns.
std::string history_table(const HistoryListing& listing, std::size_t recent = 10);

// "last", or a game's number in the table, names a game of the history; any other word of
// --replay is a file's path (./3 is the file named 3).
bool names_history_game(const std::string& word);

}  // namespace zumi

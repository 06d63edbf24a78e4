// SPDX-License-Identifier: MIT
#include "platform/history/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ground/quoted.h"
#include "platform/records/replay_end.h"

namespace zumi {

namespace fs = std::filesystem;

namespace {

constexpr const char* index_name = "index.tsv";
constexpr const char* index_header = "# file\tdate\tspeed\tdisplay\tgames\tdots\tfastest win\tlength\tchecked";
constexpr const char* record_prefix = "game-";
constexpr const char* record_suffix = ".rec";

std::string failure(const std::string& what, const fs::path& path) {
    return what + " " + escaped(path.string()) + ": " + std::strerror(errno);
}

// The whole index while it is held: an exclusive lock on a file of its own beside it.
class IndexLock {
public:
    explicit IndexLock(const fs::path& folder) {
        const fs::path path = folder / "index.lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw HistoryError(failure("cannot lock", path));
    }
    ~IndexLock() { ::close(fd_); }
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

private:
    int fd_ = -1;
};

// "game-YYYYMMDD-HHMMSS-PID.rec": its date as "YYYY-MM-DD HH:MM", or none for another name.
std::optional<std::string> record_date(const std::string& name) {
    if (!name.starts_with(record_prefix) || !name.ends_with(record_suffix)) return std::nullopt;
    const std::string stamp = name.substr(std::string(record_prefix).size(), 15);
    if (stamp.size() != 15 || stamp[8] != '-' ||
        !std::all_of(stamp.begin(), stamp.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); }))
        return std::nullopt;
    return stamp.substr(0, 4) + '-' + stamp.substr(4, 2) + '-' + stamp.substr(6, 2) + ' ' + stamp.substr(9, 2) +
           ':' + stamp.substr(11, 2);
}

template <typename Number>
bool read_number(const std::string& text, Number& n) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::from_chars(text.data(), text.data() + text.size(), n).ptr == text.data() + text.size();
}

std::string index_line(const HistoryEntry& e) {
    const GameSummary& s = e.summary;
    std::ostringstream line;
    line << e.file << '\t' << e.date << '\t' << s.speed << '\t' << (s.mono ? "mono" : "colour") << '\t' << s.games
         << '\t' << s.dots << '\t';
    if (s.fastest_win)
        line << *s.fastest_win;
    else
        line << '-';
    line << '\t' << s.length << '\t' << (s.checked ? "yes" : "no");
    return line.str();
}

std::optional<HistoryEntry> parse_line(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() != 9) return std::nullopt;
    HistoryEntry e;
    e.file = fields[0];
    const std::optional<std::string> date = record_date(e.file);
    if (!date || *date != fields[1]) return std::nullopt;
    e.date = fields[1];
    GameSummary& s = e.summary;
    if (fields[2].size() != 1 || std::string_view("?123").find(fields[2][0]) == std::string_view::npos)
        return std::nullopt;
    s.speed = fields[2][0];
    if (fields[3] != "mono" && fields[3] != "colour") return std::nullopt;
    s.mono = fields[3] == "mono";
    Tick win = 0;
    if (!read_number(fields[4], s.games) || !read_number(fields[5], s.dots) ||
        !(fields[6] == "-" || read_number(fields[6], win)) || !read_number(fields[7], s.length) ||
        (fields[8] != "yes" && fields[8] != "no"))
        return std::nullopt;
    if (fields[6] != "-") s.fastest_win = win;
    s.checked = fields[8] == "yes";
    return e;
}

// The names of the folder's records, oldest first (their names sort by time).
std::vector<std::string> record_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && record_date(name)) names.push_back(name);
    }
    if (error) throw HistoryError("cannot read " + folder.string() + ": " + error.message());
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<HistoryEntry> entry_of(const fs::path& folder, const std::string& name) {
    try {
        return HistoryEntry{name, *record_date(name), summarize(load_record((folder / name).string()))};
    } catch (const ScriptError&) {
        return std::nullopt;  // not a record, or one still being written: its game adds it at its end
    }
}

// The index as it stands, or none when it is damaged or lacks a record of the folder.
std::optional<std::vector<HistoryEntry>> read_index(const fs::path& folder, const std::vector<std::string>& names) {
    std::ifstream in(folder / index_name);
    if (!in) return std::nullopt;
    std::vector<HistoryEntry> entries;
    std::string line;
    if (!std::getline(in, line) || line != index_header) return std::nullopt;
    while (std::getline(in, line)) {
        std::optional<HistoryEntry> e = parse_line(line);
        if (!e) return std::nullopt;
        entries.push_back(std::move(*e));
    }
    if (in.bad()) return std::nullopt;
    std::vector<std::string> listed;
    for (const HistoryEntry& e : entries) listed.push_back(e.file);
    if (!std::is_sorted(listed.begin(), listed.end()) || !std::includes(listed.begin(), listed.end(), names.begin(), names.end()))
        return std::nullopt;
    // An entry whose record was removed goes with it.
    std::erase_if(entries, [&](const HistoryEntry& e) { return !std::binary_search(names.begin(), names.end(), e.file); });
    return entries;
}

std::vector<HistoryEntry> rebuilt(const fs::path& folder, const std::vector<std::string>& names) {
    std::vector<HistoryEntry> entries;
    for (const std::string& name : names)
        if (std::optional<HistoryEntry> e = entry_of(folder, name)) entries.push_back(std::move(*e));
    return entries;
}

void write_index(const fs::path& folder, const std::vector<HistoryEntry>& entries) {
    const fs::path final_path = folder / index_name;
    const fs::path temporary = folder / (std::string(index_name) + "." + std::to_string(::getpid()) + ".new");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << index_header << '\n';
        for (const HistoryEntry& e : entries) out << index_line(e) << '\n';
        out.flush();
        if (!out) {
            const std::string why = failure("cannot write", temporary);
            fs::remove(temporary);
            throw HistoryError(why);
        }
    }
    if (std::rename(temporary.c_str(), final_path.c_str()) != 0) {
        const std::string why = failure("cannot write", final_path);
        fs::remove(temporary);
        throw HistoryError(why);
    }
}

// The index, made again from the records where it has to be; held under the lock.
std::vector<HistoryEntry> current_index(const fs::path& folder, const std::vector<std::string>& names) {
    if (std::optional<std::vector<HistoryEntry>> entries = read_index(folder, names)) return *entries;
    std::vector<HistoryEntry> entries = rebuilt(folder, names);
    write_index(folder, entries);
    return entries;
}

std::string speed_name(char speed) {
    switch (speed) {
        case '1': return "slow";
        case '2': return "medium";
        case '3': return "fast";
        default: return "-";
    }
}

std::string table_row(std::size_t number, const HistoryEntry& e) {
    const GameSummary& s = e.summary;
    char row[128];
    std::snprintf(row, sizeof row, "%4zu  %-16s  %-6s  %-7s  %5d  %4d  %11s  %7s%s\n", number, e.date.c_str(),
                  speed_name(s.speed).c_str(), s.mono ? "mono" : "colour", s.games, s.dots,
                  s.fastest_win ? minutes(*s.fastest_win).c_str() : "-", minutes(s.length).c_str(),
                  s.checked ? "" : " !");
    return row;
}

}  // namespace

std::optional<fs::path> History::folder_from_environment() {
    if (const char* off = std::getenv("ZUMIDOX_NO_HISTORY"); off != nullptr && *off != '\0') return std::nullopt;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return fs::path(data) / "zumidox";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return fs::path(home) / ".local" / "share" / "zumidox";
    return std::nullopt;
}

fs::path History::new_record(std::time_t start) const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) throw HistoryError("cannot make " + folder_.string() + ": " + error.message());
    std::tm local{};
    localtime_r(&start, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return folder_ / (std::string(record_prefix) + stamp + "-" + std::to_string(::getpid()) + record_suffix);
}

void History::add(const fs::path& record) const {
    const IndexLock lock(folder_);
    const std::vector<std::string> names = record_names(folder_);
    std::vector<HistoryEntry> entries = current_index(folder_, names);
    const std::optional<HistoryEntry> added = entry_of(folder_, record.filename().string());
    if (!added) throw HistoryError("the record " + record.string() + " cannot be read back");
    // A record in which no game began (quit at the title) is not worth keeping.
    if (added->summary.games == 0) {
        fs::remove(record);
        return;
    }
    std::erase_if(entries, [&](const HistoryEntry& e) { return e.file == added->file; });
    entries.insert(std::upper_bound(entries.begin(), entries.end(), *added,
                                    [](const HistoryEntry& a, const HistoryEntry& b) { return a.file < b.file; }),
                   *added);
    write_index(folder_, entries);
}

std::vector<HistoryEntry> History::games() const {
    if (!fs::is_directory(folder_)) return {};
    const IndexLock lock(folder_);
    return current_index(folder_, record_names(folder_));
}

fs::path History::record_of(const std::string& word) const {
    const std::vector<HistoryEntry> all = games();
    if (all.empty()) throw HistoryError("no game in the history yet (" + folder_.string() + ")");
    std::size_t n = all.size();
    if (word != "last" && (!read_number(word, n) || n < 1 || n > all.size()))
        throw HistoryError("no game " + word + " in the history: it has games 1 to " + std::to_string(all.size()));
    return folder_ / all[n - 1].file;
}

KeptGame::KeptGame(const std::optional<fs::path>& folder) {
    if (!folder) return;
    history_.emplace(*folder);
    try {
        path_ = history_->new_record(std::time(nullptr));
        recorder_.emplace(path_.string());
    } catch (const std::runtime_error& e) {  // HistoryError, RecordError
        why_not_ = e.what();
    }
}

std::string KeptGame::finish() {
    if (!history_) return {};
    if (recorder_ && why_not_.empty()) why_not_ = recorder_->error();
    recorder_.reset();  // closed, so that all of it is read back
    if (why_not_.empty()) {
        try {
            history_->add(path_);
        } catch (const HistoryError& e) {
            why_not_ = e.what();
        }
    }
    return why_not_.empty() ? std::string() : "this game is not kept in the history: " + why_not_;
}

bool names_history_game(const std::string& word) {
    std::size_t n = 0;
    return word == "last" || (word.size() <= 9 && read_number(word, n));
}

std::string history_table(const std::vector<HistoryEntry>& games, std::size_t recent) {
    if (games.empty()) return "No games in the history yet.\n";
    std::string text = "   #  started           speed   display  games  dots  fastest win   length\n";
    const std::size_t first = games.size() > recent ? games.size() - recent : 0;
    for (std::size_t i = first; i < games.size(); ++i) text += table_row(i + 1, games[i]);
    std::size_t most = 0, fastest = games.size();
    for (std::size_t i = 0; i < games.size(); ++i) {
        const GameSummary& s = games[i].summary;
        if (s.dots > games[most].summary.dots) most = i;
        if (s.fastest_win && (fastest == games.size() || *s.fastest_win < *games[fastest].summary.fastest_win))
            fastest = i;
    }
    text += "\nMost dots:\n" + table_row(most + 1, games[most]);
    if (fastest != games.size()) text += "Fastest win:\n" + table_row(fastest + 1, games[fastest]);
    if (std::any_of(games.begin(), games.end(), [](const HistoryEntry& e) { return !e.summary.checked; }))
        text += "\n! recorded by another version of the game: its replay stops where they part\n";
    text += "\nzumidox --replay N replays game N, zumidox --replay last the newest.\n";
    return text;
}

}  // namespace zumi

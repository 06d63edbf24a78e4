// SPDX-License-Identifier: MIT
#include "platform/history/history.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "game/board/board.h"
#include "ground/quoted.h"
#include "platform/records/replay_end.h"

namespace zumi {

namespace fs = std::filesystem;

namespace {

constexpr const char* index_name = "index.tsv";
constexpr const char* lock_name = "index.lock";
constexpr const char* index_header =
    "# file\tsize\tchanged\tdate\tspeed\tdisplay\tgames\tdots\twins\tfastest win\tlength\tchecked";
constexpr const char* record_prefix = "game-";
constexpr const char* record_suffix = ".rec";
constexpr const char* damaged_word = "damaged";
constexpr const char* empty_word = "empty";  // a record in which no game began (yet)

std::string failure(const std::string& what, const fs::path& path) {
    return what + " " + escaped(path.string()) + ": " + std::strerror(errno);
}

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

template <typename Number>
bool read_number(std::string_view text, Number& n) {
    return all_digits(text) && std::from_chars(text.data(), text.data() + text.size(), n).ptr == text.data() + text.size();
}

// "game-YYYYMMDD-HHMMSS-PID.rec", as the game names its records: its date as
// "YYYY-MM-DD HH:MM", or none for any other name.
std::optional<std::string> record_date(std::string_view name) {
    const std::size_t prefix = std::string_view(record_prefix).size(), suffix = std::string_view(record_suffix).size();
    if (!name.starts_with(record_prefix) || !name.ends_with(record_suffix) || name.size() < prefix + 17 + suffix)
        return std::nullopt;
    const std::string_view stamp = name.substr(prefix, 15);
    if (!all_digits(stamp.substr(0, 8)) || stamp[8] != '-' || !all_digits(stamp.substr(9, 6)) ||
        name[prefix + 15] != '-' || !all_digits(name.substr(prefix + 16, name.size() - prefix - 16 - suffix)))
        return std::nullopt;
    const std::string s(stamp);
    return s.substr(0, 4) + '-' + s.substr(4, 2) + '-' + s.substr(6, 2) + ' ' + s.substr(9, 2) + ':' + s.substr(11, 2);
}

// A record as it stood when it was summed up: a file that changes is summed up again.
struct Stamp {
    std::uint64_t size = 0;
    std::uint64_t changed = 0;  // nanoseconds since the epoch

    bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const struct stat& status) {
    return Stamp{static_cast<std::uint64_t>(status.st_size),
                 static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                     static_cast<std::uint64_t>(status.st_mtim.tv_nsec)};
}

// One line of the index: a record, and what it held when it was summed up.
struct Indexed {
    Stamp stamp;
    std::optional<GameSummary> summary;  // none: the record is damaged
    std::string damage;

    bool operator==(const Indexed&) const = default;
};
using Index = std::map<std::string, Indexed>;  // by record name: by time

// The regular files of the folder named as records, with their stamps; a symlink is none.
std::map<std::string, Stamp> records_of(const fs::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) throw HistoryError(failure("cannot read", folder));
    std::map<std::string, Stamp> records;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat status {};
        if (record_date(entry->d_name) && ::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            records.emplace(entry->d_name, stamp_of(status));
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        throw HistoryError(failure("cannot read", folder));
    }
    return records;
}

std::string index_line(const std::string& file, const Indexed& e) {
    std::ostringstream line;
    line << file << '\t' << e.stamp.size << '\t' << e.stamp.changed << '\t' << *record_date(file) << '\t';
    if (!e.summary) {
        line << damaged_word << '\t' << e.damage;
    } else if (e.summary->games == 0) {
        line << empty_word;
    } else {
        const GameSummary& s = *e.summary;
        line << s.speed << '\t' << (s.mono ? "mono" : "colour") << '\t' << s.games << '\t' << s.dots << '\t' << s.wins << '\t';
        if (s.fastest_win)
            line << *s.fastest_win;
        else
            line << '-';
        line << '\t' << s.length << '\t' << (s.checked ? "yes" : "no");
    }
    return line.str();
}

// A line of the index, checked against what a record can hold; none when it cannot be so.
std::optional<std::pair<std::string, Indexed>> parse_line(const std::string& line) {
    std::vector<std::string_view> fields;
    for (std::string_view rest = line;;) {
        const std::size_t tab = rest.find('\t');
        fields.push_back(rest.substr(0, tab));
        if (tab == std::string_view::npos) break;
        rest.remove_prefix(tab + 1);
    }
    if (fields.size() < 5) return std::nullopt;
    std::string file(fields[0]);
    Indexed e;
    const std::optional<std::string> date = record_date(file);
    if (!date || *date != fields[3] || !read_number(fields[1], e.stamp.size) || !read_number(fields[2], e.stamp.changed))
        return std::nullopt;
    if (fields[4] == damaged_word) {
        if (fields.size() != 6 || fields[5].empty()) return std::nullopt;
        e.damage = fields[5];
        return std::pair{std::move(file), std::move(e)};
    }
    GameSummary& s = e.summary.emplace();
    if (fields[4] == empty_word) return fields.size() == 5 ? std::optional(std::pair{std::move(file), std::move(e)}) : std::nullopt;
    if (fields.size() != 12 || fields[4].size() != 1 || std::string_view("123").find(fields[4][0]) == std::string_view::npos)
        return std::nullopt;
    s.speed = fields[4][0];
    if (fields[5] != "mono" && fields[5] != "colour") return std::nullopt;
    s.mono = fields[5] == "mono";
    Tick win = 0;
    if (!read_number(fields[6], s.games) || s.games < 1 || !read_number(fields[7], s.dots) || s.dots > total_dots ||
        !read_number(fields[8], s.wins) || s.wins > s.games || (s.wins == 0) != (fields[9] == "-") ||
        !(fields[9] == "-" || read_number(fields[9], win)) || !read_number(fields[10], s.length) || win > s.length ||
        (fields[11] != "yes" && fields[11] != "no"))
        return std::nullopt;
    if (fields[9] != "-") s.fastest_win = win;
    s.checked = fields[11] == "yes";
    return std::pair{std::move(file), std::move(e)};
}

// A file of the folder opened for reading, never through a symlink.
struct FileOf {
    int fd;
    FileOf(const fs::path& path, int flags, mode_t mode = 0) : fd(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)) {}
    ~FileOf() {
        if (fd >= 0) ::close(fd);
    }
    FileOf(const FileOf&) = delete;
    FileOf& operator=(const FileOf&) = delete;
};

// The index as it stands: its lines that still hold, and whether every line did (a missing,
// damaged or duplicated line, or another header, is to be written again).
struct IndexRead {
    Index lines;
    bool whole = false;
};

IndexRead read_index(const fs::path& folder) {
    IndexRead read;
    const FileOf file(folder / index_name, O_RDONLY);
    if (file.fd < 0) return read;
    std::string text;
    char block[64 * 1024];
    for (ssize_t n; (n = ::read(file.fd, block, sizeof block)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return IndexRead{};
        text.append(block, static_cast<std::size_t>(n));
    }
    std::istringstream in(text);
    std::string line;
    read.whole = std::getline(in, line) && line == index_header && !in.eof();
    if (!read.whole) return IndexRead{};
    while (std::getline(in, line)) {
        std::optional<std::pair<std::string, Indexed>> e = in.eof() ? std::nullopt : parse_line(line);  // a cut last line
        if (!e || !read.lines.emplace(std::move(e->first), std::move(e->second)).second) read.whole = false;
    }
    return read;
}

Indexed summed_up(const fs::path& folder, const std::string& name, const Stamp& stamp) {
    Indexed e{stamp, std::nullopt, {}};
    const std::string path = (folder / name).string();
    try {
        e.summary = summarize(load_record(path));
    } catch (const ScriptError& error) {
        // Named by the record alone, and on one line of the index.
        std::string why = error.what();
        if (const std::string head = escaped(path); why.starts_with(head)) why = name + why.substr(head.size());
        std::replace_if(why.begin(), why.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
        e.damage = why;
    }
    return e;
}

// The whole index while it is held: an exclusive lock on a file of its own beside it.
class IndexLock {
public:
    explicit IndexLock(const fs::path& folder) : path_(folder / lock_name) {
        for (int tries = 0; fd_ < 0 && tries < 2; ++tries) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (fd_ < 0 && errno == ENOENT) fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd_ < 0 && errno != EEXIST) break;  // EEXIST: made by another between the two
        }
        if (fd_ < 0) throw HistoryError(failure("cannot lock", path_));
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                const std::string why = failure("cannot lock", path_);
                ::close(fd_);
                throw HistoryError(why);
            }
    }
    ~IndexLock() { ::close(fd_); }
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;

private:
    fs::path path_;
    int fd_ = -1;
};

std::string index_text(const Index& index) {
    std::string text = std::string(index_header) + '\n';
    for (const auto& [file, e] : index) text += index_line(file, e) + '\n';
    return text;
}

// Written beside the index under a name of this process's, made afresh, then renamed over it.
void write_index(const fs::path& folder, const Index& index) {
    const fs::path temporary = folder / (std::string(index_name) + "." + std::to_string(::getpid()) + ".new");
    const auto make = [&] { return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644); };
    int fd = make();
    // What stands at the name (a file left by a crash, or a symlink) is removed, never followed.
    if (fd < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0) fd = make();
    if (fd < 0) throw HistoryError(failure("cannot write", temporary));
    const std::string text = index_text(index);
    std::string why;
    for (std::size_t done = 0; done < text.size() && why.empty();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (errno != EINTR) why = failure("cannot write", temporary);
    }
    if (::close(fd) != 0 && why.empty()) why = failure("cannot write", temporary);
    if (why.empty() && std::rename(temporary.c_str(), (folder / index_name).c_str()) != 0)
        why = failure("cannot write", folder / index_name);
    if (!why.empty()) {
        ::unlink(temporary.c_str());
        throw HistoryError(why);
    }
}

// The index brought up to date with the folder's records: the lines whose records are
// unchanged kept, the others summed up again; `fresh` names those summed up (or gone).
struct Refreshed {
    Index index;
    std::map<std::string, std::optional<Indexed>> fresh;  // none: the record is gone
    bool to_save = false;
};

Refreshed refreshed(const fs::path& folder) {
    const std::map<std::string, Stamp> records = records_of(folder);
    IndexRead read = read_index(folder);
    Refreshed r;
    r.to_save = !read.whole;
    for (const auto& [name, stamp] : records) {
        auto kept = read.lines.find(name);
        if (kept != read.lines.end() && kept->second.stamp == stamp) {
            r.index.emplace(name, std::move(kept->second));
            continue;
        }
        const Indexed e = summed_up(folder, name, stamp);
        r.index.emplace(name, e);
        r.fresh.emplace(name, e);
    }
    for (const auto& [name, e] : read.lines)
        if (!records.contains(name)) r.fresh.emplace(name, std::nullopt);
    r.to_save = r.to_save || !r.fresh.empty();
    return r;
}

bool record_exists(const fs::path& folder, const std::string& name) {
    struct stat status {};
    return ::lstat((folder / name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Saves what this process found into the index as it stands now: another game may have
// changed it since it was read. Returns the index saved.
Index save(const fs::path& folder, const Refreshed& r) {
    const IndexLock lock(folder);
    IndexRead now = read_index(folder);
    Index merged = now.whole ? std::move(now.lines) : r.index;
    for (const auto& [name, e] : r.fresh) {
        if (e) merged.insert_or_assign(name, *e);
        else if (!record_exists(folder, name)) merged.erase(name);
    }
    // Lines that no longer hold (from a damaged index) are made again from what was read.
    for (const auto& [name, e] : r.index) merged.try_emplace(name, e);
    write_index(folder, merged);
    return merged;
}

HistoryListing listing_of(const Index& index) {
    HistoryListing listing;
    for (const auto& [file, e] : index) {
        if (!e.summary) listing.damaged.push_back(DamagedRecord{file, e.damage});
        else if (e.summary->games > 0) listing.games.push_back(HistoryEntry{file, *record_date(file), *e.summary});
    }
    return listing;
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

// A line of the table, cut to 79 columns (the reasons are plain ASCII: escaped).
std::string fitted(std::string line) {
    constexpr std::size_t columns = 79;
    if (line.size() > columns) line = line.substr(0, columns - 3) + "...";
    return line + '\n';
}

}  // namespace

std::optional<fs::path> History::folder_from_environment() {
    if (const char* off = std::getenv("ZUMIDOX_NO_HISTORY"); off != nullptr && *off != '\0') return std::nullopt;
    return data_folder();
}

std::optional<fs::path> History::data_folder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return fs::path(data) / "zumidox";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return fs::path(home) / ".local" / "share" / "zumidox";
    return std::nullopt;
}

bool History::owns(std::string_view name) {
    return name == index_name || name == lock_name || name.starts_with(std::string(index_name) + ".") ||
           record_date(name).has_value();
}

fs::path History::new_record(std::time_t start) const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) throw HistoryError("cannot make " + escaped(folder_.string()) + ": " + error.message());
    std::tm local{};
    localtime_r(&start, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return folder_ / (std::string(record_prefix) + stamp + "-" + std::to_string(::getpid()) + record_suffix);
}

void History::add(const fs::path& record) const {
    const std::string name = record.filename().string();
    Refreshed r = refreshed(folder_);
    // The game wrote to its record until now: the line of the index is taken only if it fits.
    struct stat status {};
    if (::lstat(record.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) throw HistoryError(failure("cannot read", record));
    const Stamp stamp = stamp_of(status);
    const auto known = r.index.find(name);
    const Indexed added = known != r.index.end() && known->second.stamp == stamp ? known->second
                                                                                 : summed_up(folder_, name, stamp);
    // A record in which no game began (quit at the title) is not worth keeping.
    const bool empty = added.summary && added.summary->games == 0;
    if (empty) fs::remove(record);
    r.fresh.insert_or_assign(name, empty ? std::nullopt : std::optional(added));
    if (empty) r.index.erase(name);
    else r.index.insert_or_assign(name, added);
    save(folder_, r);
    if (!added.summary) throw HistoryError("the record cannot be read back: " + added.damage);
}

HistoryListing History::listing() const {
    std::error_code error;
    if (!fs::is_directory(folder_, error)) return {};
    Refreshed r = refreshed(folder_);
    if (!r.to_save) return listing_of(r.index);
    try {
        return listing_of(save(folder_, r));
    } catch (const HistoryError&) {
        return listing_of(r.index);  // a folder that cannot be written (read-only, full) is still read
    }
}

fs::path History::record_of(const std::string& word) const {
    const std::vector<HistoryEntry> all = games();
    if (all.empty()) throw HistoryError("no game in the history yet (" + escaped(folder_.string()) + ")");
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
        recorder_.emplace(path_.string(), RecordFile::made_anew);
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

void keep_out_of_history(RunFiles& files) {
    if (const std::optional<fs::path> folder = History::data_folder()) files.keep_out(folder->string(), History::owns, "the history");
}

bool names_history_game(const std::string& word) {
    std::size_t n = 0;
    return word == "last" || (word.size() <= 9 && read_number(word, n));
}

std::string history_table(const HistoryListing& listing, std::size_t recent) {
    const std::vector<HistoryEntry>& games = listing.games;
    std::string text;
    if (games.empty()) {
        text = "No games in the history yet.\n";
    } else {
        text = "   #  started           speed   display  games  dots  fastest win   length\n";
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
    }
    if (!listing.damaged.empty()) {
        text += "\nDamaged records, left out:\n";
        for (const DamagedRecord& d : listing.damaged) text += fitted("  " + d.reason);
    }
    if (!games.empty()) text += "\nzumidox --replay N replays game N, zumidox --replay last the newest.\n";
    return text;
}

}  // namespace zumi

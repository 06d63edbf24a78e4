// SPDX-License-Identifier: MIT
#include "platform/records/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace zumi {

namespace {

// Small enough that four cursors cost little, large enough that a reading costs few calls.
constexpr std::size_t block_size = 16 * 1024;

// std::hash promises equal values only within one run of a program, which is enough here: the
// hashes are kept in the ScriptFile and compared in the same run.
std::uint64_t hash_of(const char* bytes, std::size_t n) { return std::hash<std::string_view>{}({bytes, n}); }

ScriptError changed(const ScriptFile& file) { return script_fault(file.path, "changed while the run read it"); }

// Fills `into` from the file as far as it goes; how many bytes came. `at` is where, or none
// for the file's own offset (a pipe).
std::size_t read_fully(const ScriptFile& file, char* into, std::size_t n, const std::uint64_t* at) {
    std::size_t got = 0;
    // One call may bring fewer bytes than asked, as a pipe often does. Going on until `n` are in
    // or the file ends makes every block but the last a full one, which finding a block's hash by
    // its offset relies on.
    while (got < n) {
        // pread leaves the descriptor's own offset alone, so several cursors can read through the
        // one descriptor without disturbing each other.
        const ssize_t r = at != nullptr ? pread(file.fd, into + got, n - got, static_cast<off_t>(*at + got))
                                        : read(file.fd, into + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw script_fault(file.path, std::string("cannot read it: ") + std::strerror(errno));
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

}  // namespace

ScriptFile::~ScriptFile() { close(fd); }

LineReader::LineReader(ScriptFile& learning)
    : file_(&learning), learning_(&learning), block_(block_size), number_(0), next_(0) {
    load(0);
}

LineReader::LineReader(const ScriptFile& file, std::uint64_t offset, int lines_before)
    : file_(&file), learning_(nullptr), block_(block_size), number_(lines_before), next_(offset) {
    // Hashes cover whole blocks, so reading starts at the block that holds `offset` and skips to
    // it: 20000 loads from 16384 and sets at_ to 3616.
    if (load(offset - offset % block_size)) at_ = std::min<std::size_t>(offset % block_size, filled_);
}

bool LineReader::load(std::uint64_t at) {
    block_at_ = at;
    // Emptied before anything can fail, so after the end a further call of next() finds no old
    // bytes and is told false again.
    at_ = filled_ = 0;
    if (learning_ != nullptr) {
        filled_ = read_fully(*file_, block_.data(), block_size, nullptr);
        if (filled_ == 0) return false;
        // Pushed in file order, so entry k is the hash of the block that starts at k * block_size.
        learning_->block_hashes.push_back(hash_of(block_.data(), filled_));
        learning_->size += filled_;
        return true;
    }
    if (at >= file_->end) return false;
    // The block is hashed up to the size first found, even past `end`, because the first reading
    // hashed those bytes too; filled_ then hides them. With a size of 20000 and an end of 19990,
    // the block at 16384 reads 3616 bytes and gives out 3606.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block_size, file_->size - at));
    if (read_fully(*file_, block_.data(), want, &at) != want ||
        hash_of(block_.data(), want) != file_->block_hashes[static_cast<std::size_t>(at / block_size)])
        throw changed(*file_);
    filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(want, file_->end - at));
    return true;
}

// The line given points into block_ or pending_, so it holds only until the next call.
bool LineReader::next(std::string_view& line) {
    pending_.clear();
    start_ = next_;
    bool joined = false;
    for (;;) {
        if (at_ == filled_ && !load(block_at_ + filled_)) {
            // Nothing is pending when the file ends just after a line end, or is empty: there is
            // no further line, not an empty one.
            if (!joined) return false;
            line = pending_;
            unfinished_ = true;
            ++number_;
            next_ = start_ + pending_.size();
            return true;
        }
        const char* from = block_.data() + at_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', filled_ - at_));
        if (lf == nullptr) {
            // The next load overwrites block_, so the start of a line that runs over its end is
            // copied out first.
            pending_.append(from, filled_ - at_);
            at_ = filled_;
            joined = true;
            // A line too long is told before it can fill the memory.
            if (pending_.size() > longest_script_line)
                throw line_fault(file_->path, number_ + 1,
                                 "a line longer than " + std::to_string(longest_script_line) + " bytes");
            continue;
        }
        const auto n = static_cast<std::size_t>(lf - from);
        if (joined) {
            pending_.append(from, n);
            line = pending_;
        } else {
            line = std::string_view(from, n);
        }
        at_ += n + 1;
        next_ = block_at_ + at_;
        ++number_;
        return true;
    }
}

namespace {

std::uint64_t of_kind(const ScriptFile& file, ScriptCursor::Reads reads) {
    const auto i = static_cast<std::size_t>(reads);
    // The first three values of Reads follow the order of When::Kind and index the counts of
    // presses; `expects` is 3, past the array, and takes the other count.
    return i < file.presses.size() ? file.presses[i] : file.expects;
}

bool is_of(std::string_view text, ScriptCursor::Reads reads) {
    When::Kind kind{};
    const ScriptLine::Holds holds = holds_of(text, kind);
    if (reads == ScriptCursor::Reads::expects) return holds == ScriptLine::Holds::expect;
    return holds == ScriptLine::Holds::press && static_cast<std::size_t>(kind) == static_cast<std::size_t>(reads);
}

}  // namespace

// The members are set in the order of their declaration: file_ takes the pointer first, and
// reader_ and left_ then use what it points to.
ScriptCursor::ScriptCursor(std::shared_ptr<const ScriptFile> file, Reads reads)
    : file_(std::move(file)), reads_(reads), reader_(*file_, 0, 0), left_(of_kind(*file_, reads)) {
    find();
}

void ScriptCursor::advance() {
    // Only while not done: from 0 the unsigned count would wrap round.
    --left_;
    find();
}

void ScriptCursor::restore(const Place& place) {
    // The place is the start of the line then current and its `left` still counts that line, so
    // find() comes upon the same line again.
    reader_ = LineReader(*file_, place.offset, place.lines_before);
    left_ = place.left;
    find();
}

void ScriptCursor::find() {
    // With none left the rest of the file is not read, and line_ keeps the last line given.
    if (left_ == 0) return;
    ScriptSettings settings;  // read once already
    for (std::string_view text; reader_.next(text);) {
        if (!is_of(text, reads_)) continue;
        line_ = parse_line_of(text, reader_.number(), file_->path, settings);
        number_ = reader_.number();
        offset_ = reader_.start();
        return;
    }
    throw changed(*file_);  // fewer than the first reading found
}

namespace {

// What the first reading learns of the presses and checks: how many of each kind, and
// whether each kind comes in the order it is due.
class Ahead {
public:
    explicit Ahead(ScriptFile& file) : file_(file) {}
    bool in_order() const { return in_order_; }

    void learn(const ScriptLine& line, int number) {
        if (line.holds == ScriptLine::Holds::press) {
            const auto kind = static_cast<std::size_t>(line.press.kind);
            // Tested before the press is counted, so exactly most_presses are allowed and the next
            // one is refused.
            if (file_.presses[0] + file_.presses[1] + file_.presses[2] == most_presses)
                throw line_fault(file_.path, number, "more presses than a run can hold");
            // Each kind is compared only with itself, since a cursor reads one kind. Ticks 5 and 9
            // with step 2 between them are in order; a tick 7 after them is not. Equal values
            // pass.
            in_order_ = in_order_ && line.press.value >= last_[kind];
            last_[kind] = line.press.value;
            ++file_.presses[kind];
        } else if (line.holds == ScriptLine::Holds::expect) {
            in_order_ = in_order_ && line.expect.step >= file_.last_expected_step;
            file_.last_expected_step = line.expect.step;
            file_.hashed.saw(line.expect.step);
            ++file_.expects;
        }
    }

private:
    ScriptFile& file_;
    std::array<std::uint64_t, 3> last_{};
    bool in_order_ = true;
};

}  // namespace

Script load_script(const std::string& path, UnfinishedLine unfinished, Reading reading) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw script_fault(path, std::string("cannot open it: ") + std::strerror(errno));
    // From here the ScriptFile owns the descriptor and closes it when its last holder lets go,
    // also when a faulty line throws.
    auto file = std::make_shared<ScriptFile>(fd, path);
    struct stat st {};
    const bool left_in_file = reading == Reading::as_run_goes && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    Script script;
    Ahead ahead(*file);
    LineReader first(*file);
    for (std::string_view text; first.next(text);) {
        // Left before parsing, as half a line could be a fault or read as another value. `end`
        // stays after the line before, so later readings stop there too.
        if (first.unfinished() && unfinished == UnfinishedLine::leave_out) {
            script.cut_in_line = first.number();
            break;
        }
        const ScriptLine line = parse_line_of(text, first.number(), path, script);
        // Screens are held in memory in either case; presses and checks are only counted when they
        // can be read again.
        if (line.holds == ScriptLine::Holds::screen || !left_in_file) hold(line, first.number(), path, script);
        else ahead.learn(line, first.number());
        file->end = first.end();
    }
    if (!left_in_file) return script;
    if (ahead.in_order()) {
        script.file = std::move(file);
        return script;
    }
    // Presses out of order are sorted by their moments, which takes them all in memory.
    ScriptSettings settings;
    // The second reading adds only what the first left out: settings go to a spare, and screens
    // are skipped lest they be held twice.
    LineReader again(*file, 0, 0);
    for (std::string_view text; again.next(text);) {
        const ScriptLine line = parse_line_of(text, again.number(), path, settings);
        if (line.holds != ScriptLine::Holds::screen) hold(line, again.number(), path, script);
    }
    return script;
}

}  // namespace zumi

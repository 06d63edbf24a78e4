// SPDX-License-Identifier: MIT
#include "platform/records/followed_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "ground/quoted.h"
#include "platform/records/recorder.h"

namespace zumi {

namespace {

// The tick of a watcher's comment ("# waits at 123t"), or none.
std::optional<Tick> comment_tick(std::string_view line, std::string_view head) {
    if (!line.starts_with(head) || !line.ends_with('t')) return std::nullopt;
    const std::string_view digits = line.substr(head.size(), line.size() - head.size() - 1);
    Tick t = 0;
    // The parse must stop exactly at the end of the digits, so "12x3" gives no tick rather than
    // 12.
    if (digits.empty() || std::from_chars(digits.data(), digits.data() + digits.size(), t).ptr != digits.data() + digits.size())
        return std::nullopt;
    return t;
}

}  // namespace

FollowedRecord::FollowedRecord(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw ScriptError(escaped(path) + ": cannot open it: " + std::strerror(errno));
    read_lines(script_);
    // A shared lock is granted only while no one holds the exclusive one, and the non-blocking try
    // returns at once. It is given straight back, since it only asks.
    if (!finished_ && ::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd_, LOCK_UN);
        finished_ = true;  // no game writes it
    }
}

FollowedRecord::~FollowedRecord() { ::close(fd_); }

bool FollowedRecord::read_lines(Script& into) {
    bool came = false;
    char block[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ScriptError(escaped(path_) + ": cannot read it: " + std::strerror(errno));
        if (n == 0) return came;
        std::string_view rest(block, static_cast<std::size_t>(n));
        // A line may be spread over blocks or over calls: with "ab", a newline and "cd" read, "ab"
        // is parsed and "cd" waits in pending_ for its own newline. The view `line` looks into
        // pending_, so that is cleared only after the parse.
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            pending_ += rest.substr(0, end);
            const std::string_view line = pending_;
            if (const std::optional<Tick> t = comment_tick(line, record_waits)) known_ = std::max(known_, *t);
            if (comment_tick(line, record_ended)) finished_ = true;
            const std::size_t presses = into.presses.size(), expects = into.expects.size();
            parse_script_line(line, ++lines_, path_, into);
            // A press at tick 500 shows that the game had come that far, so known_ rises to 500
            // even with no waiting comment.
            for (std::size_t i = presses; i < into.presses.size(); ++i) known_ = std::max(known_, into.presses[i].value);
            if (into.expects.size() > expects) last_hashed_ = into.expects.back().step;
            pending_.clear();
            came = true;
        }
        if (pending_.size() + rest.size() > longest_script_line) throw ScriptError(escaped(path_) + ": a line too long");
        pending_ += rest;
    }
}

bool FollowedRecord::read_on(ScriptPlayback& playback) {
    if (finished_) return false;
    // Read into a script of its own, so that script_ stays as it was at opening and the playback
    // is given only the new lines.
    Script more;
    const bool came = read_lines(more);
    playback.append(more);
    // At its end, with no game writing it any more, the record is all there is.
    if (!came && ::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd_, LOCK_UN);
        finished_ = true;
    }
    if (finished_) playback.follow(false);
    return came;
}

bool FollowedRecord::holds(Tick due, std::uint64_t step) const {
    // With the hash of step 40 read and step 39 the last played, the step to come is held whole,
    // whatever its tick; after step 40 the ticks decide again.
    return finished_ || due <= known_ || step < last_hashed_;
}

}  // namespace zumi

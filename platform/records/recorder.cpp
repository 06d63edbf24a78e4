// SPDX-License-Identifier: MIT
#include "platform/records/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "game/state/game.h"
#include "ground/quoted.h"
#include "platform/records/script.h"

namespace zumi {

namespace {
std::string start_text(std::int64_t hundredths) {
    char text[16];
    const auto s = hundredths / 100;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60), static_cast<int>(hundredths % 100));
    return text;
}

std::FILE* open_record(const std::string& path, RecordFile how) {
    if (how == RecordFile::replaced) return std::fopen(path.c_str(), "w");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) ::close(fd);
    return file;
}
}  // namespace

Recorder::Recorder(const std::string& path, RecordFile how) : path_(path), file_(open_record(path, how)) {
    if (!file_) throw RecordError("cannot create " + escaped(path) + ": " + std::strerror(errno));
    // The first lines tell a file that takes no writes (/dev/full) before the game starts.
    line("# A game of zumidox, recorded: replay it with zumidox --replay FILE,");
    line("# or check it with zumidox --check FILE.");
    if (!error_.empty()) {
        std::fclose(file_);
        throw RecordError(error_);
    }
}

Recorder::~Recorder() { std::fclose(file_); }

void Recorder::attach(Game& game, Display display, std::int64_t start_hundredths) {
    line(display == Display::mono ? "display mono" : "display colour");
    line("start " + start_text(start_hundredths));
    // The terminal game has no time limit: a hundred days stand in for none.
    line("limit 8640000");
    game.keyboard.on_press([this, &game](const Key& key) {
        char buffer[2];
        const std::string_view name = key_name(key, buffer);
        if (name.empty()) return;  // a key no script can name never reaches the game
        line("at " + std::to_string(game.timeline.now()) + "t press " + std::string(name));
    });
}

void Recorder::player_step_ended(Tick, int step, const StepReport& report) {
    line("at p" + std::to_string(step) + " expect " + hash_text(report.screen.hash()));
}

void Recorder::line(const std::string& text) {
    if (!error_.empty()) return;
    if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF || std::fflush(file_) != 0) {
        error_ = "cannot write " + escaped(path_) + ": " + std::strerror(errno);
        if (on_failure_) on_failure_(error_);
    }
}

}  // namespace zumi

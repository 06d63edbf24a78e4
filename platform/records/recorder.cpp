// SPDX-License-Identifier: MIT
#include "platform/records/recorder.h"

#include <sys/file.h>

#include <cstdio>

#include "game/state/game.h"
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

}  // namespace

Recorder::Recorder(const std::string& path, RecordFile how)
    : file_(path, how == RecordFile::made_anew ? Opening::anew : Opening::as_found) {
    if (!file_.is_open()) throw RecordError(file_.error());
    // A file another holds (a watcher's lock is shared) goes unlocked.
    ::flock(file_.descriptor(), LOCK_EX | LOCK_NB);
    // The first lines tell a file that takes no writes (/dev/full) before the game starts.
    line("# A game of zumidox, recorded: replay it with zumidox --replay FILE,");
    line("# or check it with zumidox --check FILE.");
    if (!file_.error().empty()) {
        const std::string error = file_.error();
        file_.discard();
        throw RecordError(error);
    }
}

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

void Recorder::question_polling(Tick t, Question) { line(std::string(record_waits) + std::to_string(t) + "t"); }

void Recorder::program_ended(Tick t, EndReason, const Screen&) { line(std::string(record_ended) + std::to_string(t) + "t"); }

void Recorder::line(const std::string& text) {
    if (!file_.error().empty()) return;
    if (!(file_.write(text + '\n') && file_.flush()) && on_failure_) on_failure_(file_.error());
}

}  // namespace zumi

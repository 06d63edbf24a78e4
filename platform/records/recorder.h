// SPDX-License-Identifier: MIT
#pragma once
// A record of a game as it is played: a script that replays it exactly. The display kind, the
// start time, every press with the tick at which the keyboard side took it, and after every
// player step the cell hash it must end with. Written and flushed line by line as the game
// goes, so that a game cut short keeps its record up to its last press. The file is locked
// (flock) while it is written, so that a watcher can tell a game still writing it.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/screen/display.h"
#include "game/events/events.h"
#include "platform/files/output_file.h"

namespace zumi {

struct Game;

// The comments a record holds for its watchers, each followed by a tick ("123t").
inline constexpr std::string_view record_waits = "# waits at ";
inline constexpr std::string_view record_ended = "# ended at ";

struct RecordError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A record file named by the user is replaced; one the game names for itself (in the history's
// folder) is made anew, never through a symlink, or not at all.
enum class RecordFile { replaced, made_anew };

class Recorder final : public Events {
public:
    // Throws RecordError when the file cannot be created, or does not take its first lines.
    explicit Recorder(const std::string& path, RecordFile how = RecordFile::replaced);

    // Starts the record of a game made with this display kind and start time: writes them, and
    // keeps every press the game's keyboard takes from now on.
    void attach(Game& game, Display display, std::int64_t start_hundredths);

    void player_step_ended(Tick t, int step, const StepReport& report) override;
    // For a record watched as it is written (see FollowedRecord): comments that tell where
    // the game waits for a key, and that it ended.
    void question_polling(Tick t, Question question) override;
    void program_ended(Tick t, EndReason why, const Screen& screen) override;

    // The first write that failed ("cannot write FILE: reason"), or empty. Writing stops there.
    const std::string& error() const { return file_.error(); }
    // Called with the error at the first write that fails.
    void on_failure(std::function<void(const std::string&)> tell) { on_failure_ = std::move(tell); }

private:
    void line(const std::string& text);

    OutputFile file_;
    std::function<void(const std::string&)> on_failure_;
};

}  // namespace zumi

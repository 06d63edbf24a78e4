#pragma once
// A record of a game as it is played: a script that replays it exactly. The display kind, the
// start time, every press with the tick at which the keyboard side took it, and after every
// player step the cell hash it must end with. Written and flushed as the game goes, so that a
// game cut short keeps its record up to its last press.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "flow/events.h"

namespace zumi {

struct RecordError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Recorder final : public Events {
public:
    // Throws RecordError when the file cannot be created.
    Recorder(const std::string& path, std::uint8_t equipment, std::int64_t start_hundredths);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Keeps every press the game's keyboard takes.
    void attach(Game& game);

    void player_step_ended(Tick t, int step, const Game& game) override;
    void program_ended(Tick t, EndReason why, const Screen& screen) override;

private:
    void line(const std::string& text);

    std::FILE* file_;
};

}  // namespace zumi

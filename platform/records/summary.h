// SPDX-License-Identifier: MIT
#pragma once
// What a record says of the games it holds, found by playing it again headless with every
// check: a record is the whole truth of its games, so the history keeps nothing it could not
// rebuild, and --check trusts nothing but the replay.
#include <cstdint>
#include <optional>
#include <string>

#include "game/events/events.h"
#include "ground/program_end.h"
#include "ground/tick.h"
#include "platform/records/script.h"

namespace zumi {

struct GameSummary {
    char speed = '?';      // the speed answered for the best game: '1', '2' or '3'
    bool mono = false;
    int games = 0;         // games started (a speed chosen)
    int dots = 0;          // the most dots eaten in one game
    int wins = 0;
    std::optional<Tick> fastest_win;  // from the speed's choice to the last dot
    Tick length = 0;       // of the whole record
    bool checked = true;   // false: the record parts from the game (another version made it)

    bool operator==(const GameSummary&) const = default;
};

// A record played to the end of what it holds, with every check.
struct RecordCheck {
    GameSummary summary;
    EndReason end = EndReason::exhausted;
    std::uint64_t parted_at = 0;  // the player step whose hash parted from the record's, or 0
    // Why the record cannot be trusted to be its game's: it parts from it, or holds no hash
    // (or lacks one) to show it; empty when every check passed.
    std::string fault;
};

RecordCheck check_record(const Script& record);
inline GameSummary summarize(const Script& record) { return check_record(record).summary; }

// What a check found, after the record's name: "3 games, best 468 of 468 dots, 1 win in
// 2:11, checks passed", or where the record parts from its game.
std::string check_line(const RecordCheck& check);

// The games of a run as they go, summed up in `summary`: each starts at its speed's answer.
// Also listens to a game being played.
class GameTally final : public Events {
public:
    explicit GameTally(GameSummary& summary) : summary_(summary) {}

    void question_answered(Tick t, Question question, char answer) override;
    void player_step_ended(Tick, int, const StepReport& report) override;
    void win_started(Tick t) override;
    void program_ended(Tick t, EndReason why, const Screen&) override;

private:
    GameSummary& summary_;
    char speed_ = '?';
    Tick game_start_ = 0;
    int dots_ = 0;
};

// A length of time as minutes and seconds: 2:11.
std::string minutes(Tick t);
// "1 game" or "3 games".
std::string games_in_words(const GameSummary& summary);
// "76 of 468 dots" for one game; "best 468 of 468 dots, 1 win in 2:11" for more; "2 wins, the
// fastest in 1:58".
std::string dots_in_words(const GameSummary& summary);

}  // namespace zumi

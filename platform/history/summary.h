// SPDX-License-Identifier: MIT
#pragma once
// What a record says of the games it holds, found by playing it again headless: a record is
// the whole truth of its games, so the history never keeps anything it could not rebuild.
#include <cstdint>
#include <optional>

#include "ground/tick.h"
#include "platform/records/script.h"

namespace zumi {

struct GameSummary {
    char speed = '?';      // the speed answered for the best game: '1', '2' or '3'
    bool mono = false;
    int games = 0;         // games started (a speed chosen)
    int dots = 0;          // the most dots eaten in one game
    std::optional<Tick> fastest_win;  // from the speed's choice to the last dot
    Tick length = 0;       // of the whole record
    bool checked = true;   // false: the record parts from the game (another version made it)

    bool operator==(const GameSummary&) const = default;
};

GameSummary summarize(const Script& record);

}  // namespace zumi

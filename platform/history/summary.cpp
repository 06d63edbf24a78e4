// SPDX-License-Identifier: MIT
#include "platform/history/summary.h"

#include <algorithm>

#include "game/board/board.h"
#include "game/flow/flow.h"
#include "game/state/game.h"
#include "game/events/listeners.h"
#include "ground/speaker.h"
#include "platform/headless/headless.h"

namespace zumi {

// A game counts from the answer to the speed question, so a record that ends before one keeps
// games at 0, which the index writes as empty and History::add removes.
void GameTally::question_answered(Tick t, Question question, char answer) {
    if (question != Question::speed) return;
    ++summary_.games;
    speed_ = answer;
    game_start_ = t;
    dots_ = 0;
    // Later games replace this speed only by beating the best dots, so a record in which no dot is
    // eaten still has one.
    if (summary_.games == 1) summary_.speed = answer;
}

void GameTally::player_step_ended(Tick, int, const StepReport& report) {
    // Clamped so that the count stays within 0 to total_dots; parse_line rejects an index line
    // above that.
    dots_ = total_dots - std::clamp<int>(report.actors.dots_left, 0, total_dots);
    // On a tie the earlier game's speed stays.
    if (dots_ > summary_.dots) {
        summary_.dots = dots_;
        summary_.speed = speed_;
    }
}

void GameTally::win_started(Tick t) {
    ++summary_.wins;
    // Counted from this game's speed answer, not from the start of the record, which may hold
    // several games.
    const Tick took = t - game_start_;
    if (!summary_.fastest_win || took < *summary_.fastest_win) summary_.fastest_win = took;
}

void GameTally::program_ended(Tick t, EndReason why, const Screen&) {
    summary_.length = t;
    summary_.checked = why != EndReason::desync;
}

std::string minutes(Tick t) {
    const Tick s = t / ticks_per_second;
    // Part seconds are dropped and hours are not split off: 65 seconds give "1:05", 3600 give
    // "60:00".
    return std::to_string(s / 60) + (s % 60 < 10 ? ":0" : ":") + std::to_string(s % 60);
}

std::string games_in_words(const GameSummary& summary) {
    return std::to_string(summary.games) + (summary.games == 1 ? " game" : " games");
}

std::string dots_in_words(const GameSummary& summary) {
    std::string words = (summary.games > 1 ? "best " : "") + std::to_string(summary.dots) + " of " +
                        std::to_string(total_dots) + " dots";
    if (summary.wins == 1 && summary.fastest_win) words += ", 1 win in " + minutes(*summary.fastest_win);
    if (summary.wins > 1 && summary.fastest_win)
        words += ", " + std::to_string(summary.wins) + " wins, the fastest in " + minutes(*summary.fastest_win);
    return words;
}

GameSummary summarize(const Script& record) {
    GameSummary summary;
    summary.mono = record.display == Display::mono;
    NoTrace no_trace;
    HeadlessMachine machine(record, no_trace, true);
    GameTally tally(summary);
    Listeners listeners{&machine, &tally};
    SilentSpeaker speaker;
    Game game(machine, listeners, speaker, record.display, record.limit, record.start_hundredths);
    // The screen belongs to the game, which itself needs the machine, so it can be attached only
    // now, before the run.
    machine.attach(game.screen);
    run_program(game);
    return summary;
}

}  // namespace zumi

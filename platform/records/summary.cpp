// SPDX-License-Identifier: MIT
#include "platform/records/summary.h"

#include <algorithm>

#include "game/board/board.h"
#include "game/events/listeners.h"
#include "game/flow/flow.h"
#include "game/state/game.h"
#include "ground/speaker.h"
#include "platform/records/press_schedule.h"

namespace zumi {

namespace {

// The first step without a hash (a line taken out), or 0.
std::uint64_t step_without_hash(const Script& record) {
    // A script left in its file had its steps noted by the first reading; one held in memory is
    // walked here, in the order of step that StepsHashed needs.
    if (record.file) return record.file->hashed.first_missing();
    StepsHashed hashed;
    ScriptQueue<Expect> expects = expect_queue(record.expects, nullptr);
    for (const Expect* e; (e = expects.next()) != nullptr; expects.pop()) hashed.saw(e->step);
    return hashed.first_missing();
}

}  // namespace

void GameTally::question_answered(Tick t, Question question, char answer) {
    if (question != Question::speed) return;
    ++summary_.games;
    speed_ = answer;
    game_start_ = t;
    dots_ = 0;
    // The first game's speed stands until a game eats a dot, so a record without any eaten still
    // names a speed.
    if (summary_.games == 1) summary_.speed = answer;
}

void GameTally::player_step_ended(Tick, int, const StepReport& report) {
    dots_ = total_dots - std::clamp<int>(report.actors.dots_left, 0, total_dots);
    // Only a higher count takes over, so of two equal games the earlier keeps its speed. With 468
    // dots in all, 392 left count as 76.
    if (dots_ > summary_.dots) {
        summary_.dots = dots_;
        summary_.speed = speed_;
    }
}

void GameTally::win_started(Tick t) {
    // The last dot's step reports no more: a win has eaten them all.
    dots_ = total_dots;
    summary_.dots = total_dots;
    // A win takes the speed even when an earlier game had won as well: the last win's speed is the
    // one told.
    summary_.speed = speed_;
    ++summary_.wins;
    const Tick took = t - game_start_;
    if (!summary_.fastest_win || took < *summary_.fastest_win) summary_.fastest_win = took;
}

void GameTally::program_ended(Tick t, EndReason why, const Screen&) {
    summary_.length = t;
    summary_.checked = why != EndReason::desync;
}

std::string minutes(Tick t) {
    // Part seconds are dropped; 125 seconds give 2:05, the zero put in by hand.
    const Tick s = t / ticks_per_second;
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

RecordCheck check_record(const Script& record) {
    RecordCheck check;
    check.summary.mono = record.display == Display::mono;
    ScriptPlayback playback(record, true);
    PlaybackPlatform platform(playback);
    // The tally writes straight into check.summary while the game runs, so the summary is complete
    // only once run_program returns.
    GameTally tally(check.summary);
    Listeners listeners{&playback, &tally};
    SilentSpeaker speaker;
    Game game(platform, listeners, speaker, record.display, record.limit, record.start_hundredths);
    check.end = run_program(game);
    const std::uint64_t gap = step_without_hash(record);
    // A parting counts as such only before the first step without a hash. With hashes for steps 1,
    // 2 and 4 the gap is 3: a parting at 2 is told as one, a parting at 4 as the missing hash of
    // step 3.
    if (check.end == EndReason::desync && (gap == 0 || playback.desync_step() < gap)) {
        check.parted_at = playback.desync_step();
        check.fault = "parts from its game at player step " + std::to_string(check.parted_at);
    } else if (record.file ? record.file->expects == 0 : record.expects.empty()) {
        check.fault = "holds no hash to check";
    } else if (gap != 0) {
        check.fault = "player step " + std::to_string(gap) + " has no hash";
    }
    return check;
}

std::string check_line(const RecordCheck& check) {
    return games_in_words(check.summary) + ", " + dots_in_words(check.summary) + ", " +
           (check.fault.empty() ? "checks passed" : check.fault);
}

}  // namespace zumi

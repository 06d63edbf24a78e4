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

namespace {

// The games of a run as they go: each starts at its speed's answer.
class Tally final : public Events {
public:
    explicit Tally(GameSummary& summary) : summary_(summary) {}

    void question_answered(Tick t, Question question, char answer) override {
        if (question != Question::speed) return;
        ++summary_.games;
        speed_ = answer;
        game_start_ = t;
        dots_ = 0;
        if (summary_.games == 1) summary_.speed = answer;
    }
    void player_step_ended(Tick, int, const StepReport& report) override {
        dots_ = total_dots - std::clamp<int>(report.actors.dots_left, 0, total_dots);
        if (dots_ > summary_.dots) {
            summary_.dots = dots_;
            summary_.speed = speed_;
        }
    }
    void win_started(Tick t) override {
        const Tick took = t - game_start_;
        if (!summary_.fastest_win || took < *summary_.fastest_win) summary_.fastest_win = took;
    }
    void program_ended(Tick t, EndReason why, const Screen&) override {
        summary_.length = t;
        summary_.checked = why != EndReason::desync;
    }

private:
    GameSummary& summary_;
    char speed_ = '?';
    Tick game_start_ = 0;
    int dots_ = 0;
};

}  // namespace

GameSummary summarize(const Script& record) {
    GameSummary summary;
    summary.mono = record.display == Display::mono;
    NoTrace no_trace;
    HeadlessMachine machine(record, no_trace, true);
    Tally tally(summary);
    Listeners listeners{&machine, &tally};
    SilentSpeaker speaker;
    Game game(machine, listeners, speaker, record.display, record.limit, record.start_hundredths);
    machine.attach(game.screen);
    run_program(game);
    return summary;
}

}  // namespace zumi

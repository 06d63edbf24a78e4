// SPDX-License-Identifier: MIT
#include "game/flow/flow.h"
#include "game/state/game.h"
#include "game/state/pace.h"

namespace zumi {

std::string ask(Game& game, Question question, const std::function<bool(const std::string&)>& accept) {
    game.events.question_polling(game.timeline.now(), question);
    for (;;) {
        std::string text = game.keyboard.poll_key();
        if (accept(text)) {
            game.events.question_answered(game.timeline.now(), question, text[0]);
            return text;
        }
        if (!text.empty()) {
            game.timeline.boundary(step_ticks::poll);
            continue;
        }
        if (game.platform.presses_exhausted()) throw ProgramEnd{EndReason::exhausted};
        // Nothing waits: every pass until a press comes would find nothing again.
        game.timeline.idle(step_ticks::poll);
    }
}

}  // namespace zumi

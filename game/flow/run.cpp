// SPDX-License-Identifier: MIT
#include "game/flow/flow.h"
#include "game/actors/actors.h"
#include "game/state/game.h"

namespace zumi {

namespace {

// The rounds of a game, from a player step's start to the game's end.
void play_rounds(Game& game) {
    try {
        round_loop(game);
    } catch (const GameOver& over) {
        if (over.won) win_sequence(game);
    }
}

// One game, from the title to its end.
void play_game(Game& game) {
    title_sequence(game);
    draw_board(game.screen, game.colour_map);
    setup_round(game);
    bind_arrow_keys(game);
    play_rounds(game);
}

// The program from the first title, or (resumed) from a player step's start of the game
// under way, then on as ever.
EndReason run_from(Game& game, bool resumed) {
    EndReason why{};
    try {
        if (resumed) {
            bind_arrow_handlers(game);
            play_rounds(game);
            replay_question(game);
        }
        for (;;) {
            play_game(game);
            replay_question(game);
        }
    } catch (const ProgramEnd& end) {
        why = end.why;
    }
    if (const std::string_view message = end_message(why); !message.empty()) {
        Screen& s = game.screen;
        if (s.cursor_column() != 1) s.new_line();
        s.write_text(message);
        s.new_line();
    }
    game.sound.stop_sound();
    game.events.program_ended(game.timeline.now(), why, game.screen);
    return why;
}

}  // namespace

EndReason run_program(Game& game) { return run_from(game, false); }

EndReason resume_program(Game& game) { return run_from(game, true); }

}  // namespace zumi

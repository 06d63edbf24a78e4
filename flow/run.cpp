/*
 * Drives the program from first game to exit status. Games follow one another in a loop that only
 * an exception leaves: GameOver ends a single game and is caught in play_game, while ProgramEnd
 * passes through to run_program, which settles the closing message and tells the listener why the
 * run ended.
 */
#include "flow/flow.h"
#include "flow/game.h"
#include "flow/runs.h"

namespace zumi {

namespace {

// One game, from the title to its end.
void play_game(Game& game) {
    title_sequence(game);
    // The board lives only on the screen, so it must be drawn before the round's moves read cells
    // from it.
    draw_board(game.screen, game.colour_map);
    setup_round(game);
    bind_arrow_keys(game);
    try {
        round_loop(game);
    } catch (const GameOver& over) {
        // A lost game simply returns, and the caller goes on to the replay question.
        if (over.won) win_sequence(game);
    }
}

}  // namespace

// An empty result means the ending prints nothing on the screen.
std::string_view end_message(EndReason why) {
    switch (why) {
        case EndReason::brk: return "*Break*";
        case EndReason::illegal_function_call: return "Illegal function call";
        case EndReason::overflow: return "Overflow";
        default: return {};
    }
}

std::string_view end_word(EndReason why) {
    switch (why) {
        case EndReason::farewell: return "farewell";
        case EndReason::brk: return "break";
        case EndReason::illegal_function_call: return "error Illegal function call";
        case EndReason::overflow: return "error Overflow";
        case EndReason::exhausted: return "exhausted";
        case EndReason::limit: return "limit";
        case EndReason::desync: return "desync";
    }
    return {};
}

int exit_status(EndReason why) {
    switch (why) {
        case EndReason::farewell:
        case EndReason::exhausted:
        case EndReason::limit: return 0;
        case EndReason::brk: return 130;
        case EndReason::illegal_function_call:
        case EndReason::overflow: return 1;
        case EndReason::desync: return 3;
    }
    return 1;
}

EndReason run_program(Game& game) {
    EndReason why{};
    try {
        for (;;) {
            play_game(game);
            replay_question(game);
        }
    } catch (const ProgramEnd& end) {
        why = end.why;
    }
    if (const std::string_view message = end_message(why); !message.empty()) {
        Screen& s = game.screen;
        // The message starts on a fresh line, but a cursor already in column 1 gets no extra blank
        // one.
        if (s.cursor_column() != 1) s.new_line();
        s.write_text(message);
        s.new_line();
    }
    game.sound.stop_sound();
    // Told last, so the listener sees the screen with any closing message already on it.
    game.events.program_ended(game.timeline.now(), why, game.screen);
    return why;
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/flow/flow.h"
#include "game/state/game.h"
#include "game/state/pace.h"
#include "game/screen/colours.h"
#include "game/sound/tones.h"
#include "game/sound/tunes.h"

namespace zumi {

namespace {

// The end of a game speaks on row 25, over the lives, blinking.
void write_over_lives(Screen& s, std::string_view text) {
    s.move_cursor(25, 10);
    s.set_colours(colour::blinking_green, colour::black);
    s.write_text(text);
}

void celebration(Game& game) {
    Screen& s = game.screen;
    beep(game.sound);
    s.set_colours(colour::blinking_green, colour::light_red);
    s.write_text("   Yeeeeeeeeee  HAAAAAAAAAAAW!!!!!!!!!");
    s.new_line();
    beep(game.sound);
    play_music(game, tunes::fanfare);
    beep(game.sound);
}

[[noreturn]] void farewell(Game& game) {
    Screen& s = game.screen;
    s.set_colours(game.colour_map[colour::blue]);
    s.clear_screen();
    s.write_text("Too much for you, eh?  Try me again sometime...");
    s.new_line();
    throw ProgramEnd{EndReason::farewell};
}

}  // namespace

void win_sequence(Game& game) {
    Screen& s = game.screen;
    game.events.win_started(game.timeline.now());
    write_over_lives(s, "You did it!!!");
    celebration(game);
    s.set_colours(game.colour_map[colour::light_red], colour::black);

    // 15 units of the game clock. Where the clock falls back (an hour change, midnight) the
    // wait counts again from the reading after the fall.
    std::int16_t& base = game.actors.round_clock_base;
    base = clock_units(game);
    for (;;) {
        game.timeline.boundary(step_ticks::poll);
        const std::int16_t now = clock_units(game);
        const int passed = now - base;
        if (passed < 0) base = now;
        if (passed >= 15) return;
    }
}

void replay_question(Game& game) {
    Screen& s = game.screen;
    game.events.replay_started(game.timeline.now());
    write_over_lives(s, "Play again???");
    s.set_colours(colour::light_grey, colour::black);
    // Keys typed during play never answer the question.
    game.keyboard.clear_buffer();
    const std::string answer = ask(game, Question::replay, [](const std::string& text) {
        return text == "y" || text == "Y" || text == "n" || text == "N";
    });
    if (answer == "n" || answer == "N") farewell(game);
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "game/board/glyphs.h"
#include "game/flow/flow.h"
#include "game/state/game.h"
#include "game/state/pace.h"
#include "game/actors/numbers.h"
#include "game/screen/colours.h"
#include "game/sound/tunes.h"

namespace zumi {

namespace {

// Plays the title: a face crosses row 14 leftwards, then returns with the ghosts behind it. After
// that the speed question sets game.speed_count, and the banner goes on row 25. title_sequence
// returns once a speed is taken, unless ask ends the program by throwing.
constexpr std::string_view credit = "        (C) 2026 ZUMI-DOX team.";

void parade_pause(Game& game) { game.timeline.count(parade_count, step_ticks::parade); }

void choose_speed(Game& game) {
    // An accepted text is a single digit, as poll_key gives one character per plain key; no key,
    // or a key without a character, reads as 0 and is refused.
    const std::string answer = ask(game, Question::speed, [](const std::string& text) {
        const int n = round_to_integer(numeric_value(text));
        return n >= 1 && n <= 3;
    });
    // Counts for pace_delay, so smaller is faster: "3" picks index 2, which is 1200.
    static constexpr std::int16_t counts[] = {2150, 1750, 1200};
    game.speed_count = counts[answer[0] - '1'];
}

}  // namespace

void title_sequence(Game& game) {
    Screen& s = game.screen;
    const ColourMap& map = game.colour_map;
    s.clear_screen();
    s.set_colours(map[colour::yellow]);
    s.move_cursor(5, 29);
    s.write_text("Z U M I   ");
    s.set_colours(colour::blinking_green);
    s.write_text(glyph_string(glyph::dot));
    s.set_colours(map[colour::yellow]);
    s.write_text("   D O X");
    s.new_line();

    for (int c = 60; c >= 1; --c) {
        s.set_colours(map[colour::light_green]);
        s.move_cursor(14, c);
        // The trailing blank wipes the face drawn one column further right in the pass before.
        s.write_text(concat(glyph_string(glyph::dark_face), " "));
        parade_pause(game);
    }
    play_music(game, tunes::intro);
    // The leading blank wipes the rearmost ghost of the pass before. At c = 60 the 16 characters
    // end in column 75.
    const std::string pack = " \x03   \x04\x05\x06       \x02";
    for (int c = 1; c <= 60; ++c) {
        s.move_cursor(14, c);
        s.write_text(pack);
        parade_pause(game);
    }

    s.clear_screen();
    s.set_colours(map[colour::yellow]);
    s.move_cursor(12, 29);
    s.write_text("Choose speed of game:  ");
    s.new_line();
    s.move_cursor(15, 24);
    s.set_colours(map[colour::light_magenta]);
    s.write_text("1 = slow");
    s.write_text("   2 = medium   ");
    s.write_text("3 = FAST!");
    s.new_line();
    choose_speed(game);

    // Written after the last clear_screen, on a row draw_board leaves alone, so it stays beside
    // the status line.
    s.set_colours(map[colour::yellow], colour::black);
    s.move_cursor(25, 28);
    s.write_text("  Z U M I - D O X ");
    s.set_colours(map[colour::magenta]);
    s.write_text(credit);
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/actors/actors.h"
#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

// Row 12 as the maze has it near the tunnel: the mouths at x 0, 1, 38 and 39, dots beside them.
void tunnel_fixture(Rig& rig) {
    Screen& s = rig.screen();
    fill_with_walls(s);
    // The mouths show glyph 196 rather than a blank or dot, so a player leaving x 2 to the left
    // meets the tunnel and not a free cell.
    for (const int x : {0, 1, 38, 39}) put(s, 12, x, 196, wall_colour);
    corridor(s, 12, 2, 5, 249);
    corridor(s, 12, 34, 37, 249);
    start_play(rig);
}

// Sets the two directions separately: dy and dx are the motion under way, want_dy and want_dx the
// way last asked for. The picture must match the record, because a step tests the cells on the
// screen, the player's own among them.
void show_player(Rig& rig, int row, int x, int dy, int dx, int want_dy, int want_dx) {
    place_player(rig.actors(), row, x, dy, dx);
    rig.actor(player).want_dy = static_cast<std::int16_t>(want_dy);
    rig.actor(player).want_dx = static_cast<std::int16_t>(want_dx);
    put(rig.screen(), row, x, 1, 7);
}

// One step leads from x 2 straight to x 37, or back, without stopping in the mouths. In the third
// and fourth cases the wanted way is up or down, into a wall, so the motion carries the player
// across. The arrival cell holds a dot, which is eaten like any other: 468 becomes 467.
TEST(PlayerStep, CrossesTheTunnelAndKeepsItsDirection) {
    struct Case {
        std::string_view name;
        int x, move_dx, want_dy, want_dx;
        int arrives_x;
    };
    const Case cases[] = {
        {"left from x 2", 2, -1, 0, -1, 37},
        {"right from x 37", 37, 1, 0, 1, 2},
        {"left by the direction of motion", 2, -1, -1, 0, 37},
        {"right by the direction of motion", 37, 1, 1, 0, 2},
        {"a stopped player asking left", 2, 0, 0, -1, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Rig rig;
        tunnel_fixture(rig);
        show_player(rig, 12, c.x, 0, c.move_dx, c.want_dy, c.want_dx);
        player_step(rig.game);
        const Actor& p = rig.actor(player);
        EXPECT_EQ(p.row, 12);
        EXPECT_EQ(p.x, c.arrives_x);
        EXPECT_EQ(p.move_dy, 0);
        // A moving player keeps its motion; a stopped one takes over the wanted direction as its
        // motion.
        EXPECT_EQ(p.move_dx, c.move_dx != 0 ? c.move_dx : c.want_dx);
        EXPECT_EQ(p.want_dx, c.want_dx);  // the wanted direction stays until a key changes it
        EXPECT_EQ(glyph_at(rig.screen(), 12, c.arrives_x), 1);
        EXPECT_EQ(glyph_at(rig.screen(), 12, c.x), 32);
        EXPECT_EQ(rig.actors().dots_left, 467);
        EXPECT_EQ(sounds(rig.trace.str()), dot_tune);
    }
}

// The cell at the far end is tested before the player crosses. Anything there that is not free, a
// ghost included, acts as a wall: the player stays at x 2, loses its motion, keeps its wanted
// direction and sounds the bump.
TEST(PlayerStep, AGhostOrAWallAtTheFarEndOfTheTunnelBlocksWithoutAnEncounter) {
    struct Case {
        std::string_view name;
        int code, foreground;
    };
    for (const Case c : {Case{"a ghost", 3, 7}, Case{"a blinking ghost", 6, 26}, Case{"a wall", 219, 4}}) {
        SCOPED_TRACE(std::string(c.name));
        Rig rig;
        tunnel_fixture(rig);
        put(rig.screen(), 12, 37, c.code, c.foreground);
        // The record agrees with the picture, so the result cannot come from a ghost that merely
        // looks present.
        place_ghost(rig.actors(), 2, 12, 37, 0, 1);  // recorded there too
        show_player(rig, 12, 2, 0, -1, 0, -1);
        // A player step that eats a dot leaves colour 7 in force. Setting it before the hash keeps
        // the colours in force from counting as a change of the screen.
        rig.screen().set_colours(7, 0);
        const std::uint64_t before = rig.screen().hash();
        player_step(rig.game);
        const Actor& p = rig.actor(player);
        EXPECT_EQ(p.x, 2);
        EXPECT_EQ(p.move_dx, 0);  // stopped
        EXPECT_EQ(p.want_dx, -1);
        EXPECT_EQ(rig.screen().hash(), before);
        EXPECT_EQ(sounds(rig.trace.str()), bump_tone);
        EXPECT_TRUE(trace_lines(rig.trace.str(), "E ").empty());
    }
}

// A cross of corridors around (10, 10), arms of two cells, dots in them.
void cross_fixture(Rig& rig) {
    Screen& s = rig.screen();
    fill_with_walls(s);
    // Row 10 from x 8 to 12 and column x 10 from row 8 to 12, crossing at (10, 10). The arms end
    // in walls, so (10, 12) is blocked to the right, up and down.
    corridor(s, 10, 8, 12, 249);
    shaft(s, 10, 8, 12, 249);
    start_play(rig);
}

// The wanted direction is tried first and, if open, becomes the motion; otherwise the old motion
// is tried; if both fail, the motion becomes zero. The wanted direction is never cleared, so a
// turn asked for too early is tried again on each later step. A direction of (0, 0) leads to the
// player's own cell, which shows the player and therefore blocks.
TEST(PlayerStep, TriesTheWantedDirectionThenTheDirectionOfMotion) {
    struct Case {
        std::string_view name;
        int row, x, move_dy, move_dx, want_dy, want_dx;
        int to_row, to_x, then_dy, then_dx;
    };
    const Case cases[] = {
        {"the wanted way is open: it becomes the motion", 10, 10, 0, 1, -1, 0, 9, 10, -1, 0},
        {"wanted way blocked: on in the motion", 10, 9, 0, 1, -1, 0, 10, 10, 0, 1},
        {"reversing takes effect at once", 10, 11, 0, 1, 0, -1, 10, 10, 0, -1},
        {"no wanted way: on in the motion", 8, 10, 1, 0, 0, 0, 9, 10, 1, 0},
        {"both blocked: stops where it is", 10, 12, 0, 1, -1, 0, 10, 12, 0, 0},
        {"stopped, wanted way blocked: bumps again", 10, 12, 0, 0, 1, 0, 10, 12, 0, 0},
        {"stopped, no wanted way: its own cell is blocked", 10, 12, 0, 0, 0, 0, 10, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Rig rig;
        cross_fixture(rig);
        show_player(rig, c.row, c.x, c.move_dy, c.move_dx, c.want_dy, c.want_dx);
        player_step(rig.game);
        const Actor& p = rig.actor(player);
        EXPECT_EQ(p.row, c.to_row);
        EXPECT_EQ(p.x, c.to_x);
        EXPECT_EQ(p.move_dy, c.then_dy);
        EXPECT_EQ(p.move_dx, c.then_dx);
        EXPECT_EQ(p.want_dy, c.want_dy);
        EXPECT_EQ(p.want_dx, c.want_dx);
        // Every open cell of the cross holds a dot, so moving and eating go together here: a move
        // gives the dot tune and 467, a stay gives the bump and 468.
        const bool moved = c.to_row != c.row || c.to_x != c.x;
        EXPECT_EQ(sounds(rig.trace.str()), moved ? dot_tune : bump_tone);
        EXPECT_EQ(rig.actors().dots_left, moved ? 467 : 468);
        EXPECT_EQ(glyph_at(rig.screen(), c.to_row, c.to_x), 1);
    }
}

// The colours show the order of the work. The cell left behind is blanked first, in the colour 1
// found in force; then colour 7 is set, and both the player and the new count are written in it.
TEST(PlayerStep, EatsADotAndShowsTheCountInTheColoursOfThePlayer) {
    Rig rig;
    cross_fixture(rig);
    Screen& s = rig.screen();
    s.set_colours(9, 0);
    // Puts three digits in the status line, so that going from 100 to 99 shows whether the third
    // one is wiped.
    write_status(s, 100, 3);
    rig.actors().dots_left = 100;
    show_player(rig, 10, 10, 0, 0, 0, 1);
    s.set_colours(1, 0);  // as a ghost's redraw leaves them
    player_step(rig.game);
    EXPECT_EQ(rig.actors().dots_left, 99);
    EXPECT_EQ(s.cell_glyph(25, 6), '9');
    EXPECT_EQ(s.cell_glyph(25, 7), '9');
    EXPECT_EQ(s.cell_glyph(25, 8), 32);
    EXPECT_EQ(s.cell_glyph(25, 9), 32);  // no stale digit
    // The status was first written in 9, so a 7 here proves that the digits were rewritten by the
    // step.
    EXPECT_EQ(s.cell_attribute(25, 6), 7);
    EXPECT_EQ(attribute_at(s, 10, 10), 1);  // the cell left behind, in the colours it found
    EXPECT_EQ(attribute_at(s, 10, 11), 7);
    EXPECT_EQ(s.attribute(), 7);
    EXPECT_EQ(sounds(rig.trace.str()), dot_tune);
}

// With no motion and no wanted direction the target is the player's own cell. Not yet drawn, the
// cell shows a blank and counts as free, so the player appears with the step tone and eats
// nothing. The next step finds the player's own picture there and bumps.
TEST(PlayerStep, FirstStepOfAGameDrawsThePlayerInItsOwnCell) {
    Rig rig;
    cross_fixture(rig);
    put(rig.screen(), 19, 19, 32, wall_colour);
    place_player(rig.actors(), 19, 19);  // not on the screen yet
    player_step(rig.game);
    EXPECT_EQ(glyph_at(rig.screen(), 19, 19), 1);
    EXPECT_EQ(attribute_at(rig.screen(), 19, 19), 7);
    EXPECT_EQ(rig.actors().dots_left, 468);
    EXPECT_EQ(sounds(rig.trace.str()), step_tone);
    player_step(rig.game);  // now it stands on itself
    // The trace is not emptied between the steps, so it holds the step tone followed by the bump.
    EXPECT_EQ(sounds(rig.trace.str()), (std::vector<Sound>{{3, 150}, {6, 3800}}));
}

// The effect of a pill follows from the colour of the cell entered, not from its glyph. The first
// step blanks (10, 10) in colour 9 as the player leaves it; stepping back onto that blank
// frightens all four ghosts, though there is no dot to eat.
TEST(PlayerStep, ABlinkingCellActsAsAPillWhateverItsGlyph) {
    // The start cell, left by a first step that moves, is blanked in the status colours (9).
    Rig rig;
    cross_fixture(rig);
    Screen& s = rig.screen();
    place_player(rig.actors(), 10, 10);
    rig.actor(player).want_dx = -1;
    s.set_colours(9, 0);
    player_step(rig.game);
    ASSERT_EQ(attribute_at(s, 10, 10), 9);
    EXPECT_EQ(rig.actor(2).colour, 7);

    // Drops the sounds of the first step, so that the 41 counted below belong to the second alone.
    rig.trace.str("");
    rig.actor(player).want_dx = 1;
    player_step(rig.game);
    EXPECT_EQ(rig.actor(player).x, 10);
    // The one dot missing from 468 was eaten at (10, 9) by the first step.
    EXPECT_EQ(rig.actors().dots_left, 467);  // no dot there
    for (int i = first_ghost; i <= last_ghost; ++i) {
        EXPECT_EQ(rig.actor(i).colour, 26);
        // 467 dots and 3 lives give (467 + 100) / 45 = 12.6, rounded to 13.
        EXPECT_EQ(rig.actor(i).frightened_timer, fright_time(467, 3));
    }
    const auto queued = sounds(rig.trace.str());
    ASSERT_EQ(queued.size(), 41u);  // the pill tune and the step tone, no dot tune
    EXPECT_EQ(queued.back(), (Sound{3, 150}));
}

// A pill overwrites whatever state each ghost is in: one back in its normal colour with time left,
// one with a timer far below zero, and two untouched ones all get colour 26 and the same new
// timer.
TEST(PlayerStep, APillFrightensEveryGhostAndIsEatenAsADot) {
    Rig rig;
    cross_fixture(rig);
    Screen& s = rig.screen();
    put(s, 10, 11, 249, 26);
    rig.actors().lives = 2;
    rig.actors().dots_left = 30;
    rig.actor(3).colour = 7;  // one eaten meanwhile, its fright still running
    rig.actor(3).frightened_timer = 3;
    rig.actor(4).frightened_timer = -40;
    show_player(rig, 10, 10, 0, 1, 0, 0);
    player_step(rig.game);
    for (int i = first_ghost; i <= last_ghost; ++i) {
        EXPECT_EQ(rig.actor(i).colour, 26) << "ghost " << i;
        // The count before the pill is 30, giving 130 / 20 = 6.5, rounded to 7. The count after
        // it, 29, would give 6.45 and so 6, which makes this case tell the two orders apart.
        EXPECT_EQ(rig.actor(i).frightened_timer, 7) << "ghost " << i;  // from the count before the pill
    }
    EXPECT_EQ(rig.actors().dots_left, 29);
    const auto queued = sounds(rig.trace.str());
    ASSERT_EQ(queued.size(), 50u);  // 40 of the pill tune, then the dot tune
    EXPECT_EQ(std::vector<Sound>(queued.begin() + 40, queued.end()), dot_tune);
    EXPECT_EQ(queued.front().hz, 1760);  // A in octave 4
}

// The time is (dots + 100) / (5 * lives * lives), rounded. Fewer lives mean a longer fright: with
// 468 dots it lasts 114 moves on the last life, 28 with two lives and 13 with three.
TEST(FrightTime, FollowsTheCountAndTheSquareOfTheLives) {
    struct Case {
        int lives, dots;
        std::int16_t moves;
    };
    for (const Case c : {Case{1, 468, 114}, Case{1, 100, 40}, Case{1, 10, 22}, Case{2, 10, 6},
                         Case{2, 30, 7}, Case{2, 468, 28}, Case{2, 100, 10}, Case{3, 400, 11},
                         Case{3, 468, 13}, Case{3, 10, 2}, Case{3, 30, 3}, Case{1, 1, 20}, Case{2, 1, 5}}) {
        EXPECT_EQ(fright_time(static_cast<std::int16_t>(c.dots), static_cast<std::int16_t>(c.lives)), c.moves)
            << c.lives << " lives, " << c.dots << " dots";
    }
    // The integer form holds for every count the game can meet; halves (2 lives) round up.
    for (int lives = 1; lives <= 3; ++lives)
        for (int dots = 1; dots <= 468; ++dots) {
            // The expected value adds one half in whole numbers before dividing. With 2 lives and
            // 30 dots, l2 is 4 and (260 + 20) / 40 = 7. Exact halves arise only for 2 lives, as 5
            // and 45 are odd divisors. The count starts at 1 because the pill being eaten is still
            // included.
            const int l2 = lives * lives;
            ASSERT_EQ(fright_time(static_cast<std::int16_t>(dots), static_cast<std::int16_t>(lives)),
                      (2 * (dots + 100) + 5 * l2) / (10 * l2))
                << lives << " lives, " << dots << " dots";
        }
}

// The win leaves player_step as a GameOver exception, but only after the step is complete: the
// count shows 0, the player is drawn in the last cell and the dot tune is queued. Code that
// catches it can therefore rely on a finished screen.
TEST(PlayerStep, TheLastDotEndsTheGameWon) {
    Rig rig;
    cross_fixture(rig);
    rig.actors().dots_left = 1;
    show_player(rig, 10, 10, 0, 1, 0, 1);
    try {
        player_step(rig.game);
        FAIL() << "the game went on";
    } catch (const GameOver& over) {
        EXPECT_TRUE(over.won);
    }
    EXPECT_EQ(rig.actors().dots_left, 0);
    EXPECT_EQ(rig.screen().cell_glyph(25, 6), '0');
    EXPECT_EQ(glyph_at(rig.screen(), 10, 11), 1);
    EXPECT_EQ(sounds(rig.trace.str()), dot_tune);
}

// A key press changes nothing but the wanted direction; the motion, the screen and the sound wait
// for the next player step. The key is also used up by its binding, so poll_key finds no text
// afterwards. Binding twice has to behave like binding once.
TEST(ArrowKeys, SetOnlyThePlayersWantedDirection) {
    struct Case {
        Key key;
        std::int16_t dy, dx;
    };
    // The last two cases carry the digits 2 and 8 with the scan codes 80 and 72 of the down and up
    // arrows, and they steer in the same way.
    for (const Case c : {Case{keys::up, -1, 0}, Case{keys::left, 0, -1}, Case{keys::right, 0, 1},
                         Case{keys::down, 1, 0}, Case{Key{'2', 80}, 1, 0}, Case{Key{'8', 72}, -1, 0}}) {
        Rig rig;
        cross_fixture(rig);
        show_player(rig, 10, 10, 0, 1, 0, 0);
        bind_arrow_keys(rig.game);
        bind_arrow_keys(rig.game);  // a new game binds them again
        // A copy, so that the ghosts' places can be compared after the key is handled.
        const Actors before = rig.actors();
        const std::uint64_t hash = rig.screen().hash();
        rig.game.keyboard.press(c.key);
        rig.game.keyboard.deliver_pending_event();
        rig.game.keyboard.deliver_pending_event();
        const Actor& p = rig.actor(player);
        EXPECT_EQ(p.want_dy, c.dy);
        EXPECT_EQ(p.want_dx, c.dx);
        EXPECT_EQ(p.move_dx, 1);
        EXPECT_EQ(rig.screen().hash(), hash);
        EXPECT_TRUE(rig.trace.str().empty());
        EXPECT_EQ(rig.game.keyboard.poll_key(), "");
        for (int i = first_ghost; i <= last_ghost; ++i) EXPECT_EQ(rig.actor(i).x, before[i].x);
    }
}

}  // namespace
}  // namespace zumi

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/actors/actors.h"
#include "game/actors/numbers.h"
#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

// Runs ghost_step on small hand-painted mazes and compares the actor records, the screen cells,
// the random generator's state and the clock with worked-out results. A ghost lives in two places,
// its Actor record and its picture on the screen, and it judges whether a cell is free by what the
// screen shows, so the helpers set both. The walls are painted first, then start_play runs, and
// only then are the actors under test placed. A step also moves ghosts 3 to 5, so the draws
// expected of ghost 2 are always raised by parked_draws before generator states are compared.
constexpr int parked_draws = 3 * draws_per_parked_move;  // ghosts 3 to 5, parked

// The player shown in a one-cell hole of the walls.
void player_in_hole(Rig& rig, int row, int x) {
    // place_player only fills the record; the put below makes the picture that moving actors see.
    // Walls all round the hole keep the player out of the ghost's reach while its row and x still
    // steer the chase.
    place_player(rig.actors(), row, x);
    put(rig.screen(), row, x, 1, 7);
}

// Ghost 2 at (row, x), moving (dy, dx), shown in the normal colours.
void show_ghost(Rig& rig, int row, int x, int dy, int dx) {
    // Call this after the cells around the ghost are painted, since a later put on the same cell
    // would cover its picture while the record still holds it there.
    place_ghost(rig.actors(), 2, row, x, dy, dx);
    put(rig.screen(), row, x, 3, 7);
}

// A generator whose draw number `draw` (1 for the next) gives `coin`.
Random generator_with_coin(int coin, int draw) {
    // Tries seeds 0, 1, 2 and so on until one fits; there is no other way out of the loop.
    for (std::int16_t seed = 0;; ++seed) {
        Random r;
        r.seed_random(seed);
        // The probe is a copy moved on by draw - 1 draws, so r itself is returned unused. With
        // draw 2, the caller's first draw is free and the second gives the coin.
        Random probe = advanced(r, draw - 1);
        // A unit draw rounds to 0 or 1, and 0 stands for the coin -1, so a draw of 0.5 or more
        // gives 1.
        const int got = round_to_integer(probe.random_unit()) == 0 ? -1 : 1;
        if (got == coin) return r;
    }
}

// Runs one ghost step and checks the random draws it made, the parked ghosts' included.
void step_counting_draws(Rig& rig, int ghost_draws) {
    // The copy must be taken before the step. Moving it on by the expected number of draws has to
    // reach the same state, so one draw too many or too few fails even when the ghost ends in the
    // right cell.
    const Random before = rig.game.random;
    ghost_step(rig.game);
    EXPECT_EQ(rig.game.random.state(), advanced(before, ghost_draws + parked_draws).state())
        << "expected " << ghost_draws << " draws by ghost 2";
}

TEST(GhostStep, OpensWithThePaceDelay) {
    Rig rig;
    fill_with_walls(rig.screen());
    start_play(rig);
    player_in_hole(rig, 20, 30);
    // The delay is proportional to this count: 1200 gives 1200 * 96 = 115200 on the timeline. The
    // exact comparison also shows that nothing else in the step lets time pass.
    rig.game.speed_count = 1200;
    ghost_step(rig.game);
    EXPECT_EQ(rig.game.timeline.now(), 1200u * 96);
}

// Decides what a ghost may walk into, with ghost 2 moving right from x 10 between walls above and
// below. The cell ahead varies and the cell behind is blank, so a refusal shows as a turn back to
// x 9. The dot and the pill share glyph 249 and differ only in colour; both can be entered.
TEST(GhostStep, EntersBlanksDotsAndPillsButNoWallTunnelOrGhost) {
    struct Case {
        std::string_view name;
        int code, foreground;
        bool enters;
    };
    const Case cases[] = {
        {"blank", 32, 4, true},          {"dot", 249, 4, true},     {"pill", 249, 26, true},
        {"wall", 219, 4, false},         {"corner", 201, 4, false}, {"tunnel mouth", 196, 4, false},
        {"another ghost", 4, 7, false},  {"a blinking ghost", 5, 26, false},
        {"the caught picture", 168, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Rig rig;
        Screen& s = rig.screen();
        fill_with_walls(s);
        start_play(rig);
        player_in_hole(rig, 20, 30);
        put(s, 5, 9, 32, wall_colour);
        put(s, 5, 11, c.code, c.foreground);
        show_ghost(rig, 5, 10, 0, 1);
        // Going straight on costs one draw. A blocked way costs a second one, the coin for the
        // side, even though both sides are walls here.
        step_counting_draws(rig, c.enters ? 1 : 2);
        const Actor& g = rig.actor(2);
        EXPECT_EQ(g.row, 5);
        EXPECT_EQ(g.x, c.enters ? 11 : 9);  // else it turns back
        EXPECT_EQ(g.move_dx, c.enters ? 1 : -1);
        // The ghost remembers the glyph of the cell it entered, to put it back on leaving: 249
        // over a dot, 32 after turning back to the blank.
        EXPECT_EQ(g.under_glyph, c.enters ? c.code : 32);
        EXPECT_EQ(glyph_at(s, 5, g.x), 3);
        EXPECT_EQ(attribute_at(s, 5, g.x), 7);
        // The cell it left shows what the record held under the ghost, a blank.
        EXPECT_EQ(glyph_at(s, 5, 10), 32);
        // A refused cell must keep its picture; an entered one now shows the ghost, which is
        // checked above.
        if (!c.enters) {
            EXPECT_EQ(glyph_at(s, 5, 11), c.code);
        }
        // Walking over a dot or pill hides it without eating it, so the count stays at its full
        // 468.
        EXPECT_EQ(rig.actors().dots_left, 468);
    }
}

// Ghost 2 stays on its parking cell with walls around it, so the only visible change is its
// colour. The timer is lowered first and the new value decides: 2 becomes 1 and stays frightened,
// 1 becomes 0 and returns to colour 7. It keeps counting below zero, so -9 becomes -10.
TEST(GhostStep, AnEnclosedGhostStaysAndItsFrightColourCanChangeThere) {
    struct Case {
        int fright;
        // Colour 26 is 16 + 10, a blinking 10, which the attribute byte holds as 128 + 10 = 138.
        int attribute_after;
    };
    for (const Case c : {Case{3, 138}, Case{2, 138}, Case{1, 7}, Case{0, 7}, Case{-9, 7}}) {
        SCOPED_TRACE("fright " + std::to_string(c.fright));
        Rig rig;
        fill_with_walls(rig.screen());
        start_play(rig);
        player_in_hole(rig, 20, 30);
        Actor& g = rig.actor(2);
        g.colour = 26;
        g.frightened_timer = static_cast<std::int16_t>(c.fright);
        put(rig.screen(), g.row, g.x, 3, 26);
        // The blocked move makes both draws although no way is open to choose.
        step_counting_draws(rig, 2);
        EXPECT_EQ(g.row, parking_row);
        EXPECT_EQ(g.x, parking_x(2));
        EXPECT_EQ(g.move_dy, 0);  // a stay keeps the direction
        EXPECT_EQ(g.move_dx, 1);
        EXPECT_EQ(g.frightened_timer, c.fright - 1);
        EXPECT_EQ(g.colour, c.attribute_after == 138 ? 26 : 7);
        EXPECT_EQ(glyph_at(rig.screen(), g.row, g.x), 3);
        EXPECT_EQ(attribute_at(rig.screen(), g.row, g.x), c.attribute_after);
    }
}

// Each move lowers the timer before drawing, so the move that reaches zero already shows the
// normal colour. A timer of 4 goes 3, 2, 1, 0, -1 over five steps, which gives three frightened
// pictures and then two normal ones. All four ghosts are checked, as each keeps its own timer.
TEST(GhostStep, FrightOfVMovesShowsInTheNextVMinusOneMoves) {
    Rig rig;
    fill_with_walls(rig.screen());
    start_play(rig);
    player_in_hole(rig, 20, 30);
    for (int i = first_ghost; i <= last_ghost; ++i) {
        rig.actor(i).colour = 26;
        rig.actor(i).frightened_timer = 4;
    }
    for (const int attribute : {138, 138, 138, 7, 7}) {
        ghost_step(rig.game);
        for (int i = first_ghost; i <= last_ghost; ++i)
            EXPECT_EQ(attribute_at(rig.screen(), parking_row, parking_x(i)), attribute) << "ghost " << i;
    }
}

// An open square of blanks, rows 4 to 16, x 4 to 16, with ghost 2 in its middle.
void open_square(Rig& rig) {
    // Walls first, since they fill the whole screen and would cover the square.
    fill_with_walls(rig.screen());
    for (int row = 4; row <= 16; ++row) corridor(rig.screen(), row, 4, 16);
    start_play(rig);
}

// A ghost turns only at right angles to its motion: moving sideways it compares rows, moving
// vertically it compares x. From (10, 10) moving right with the player at (20, 30), it goes down
// to (11, 10). When the row or x it compares is equal, it goes straight on, even away from the
// player. The square is open on every side, so the choice comes from the rule and not from walls.
TEST(GhostStep, ChasesOnlyByTurningTowardThePlayer) {
    struct Case {
        std::string_view name;
        int dy, dx;            // the ghost's motion, from (10, 10)
        int player_row, player_x;
        bool wall_below;       // a wall at (11, 10)
        int to_row, to_x;
    };
    const Case cases[] = {
        {"sideways, player below: turns down", 0, 1, 20, 30, false, 11, 10},
        {"sideways, player above: turns up", 0, -1, 2, 30, false, 9, 10},
        {"vertical, player right: turns right", 1, 0, 20, 30, false, 10, 11},
        {"vertical, player left: turns left", -1, 0, 20, 2, false, 10, 9},
        {"on the player's row, moving away: straight on", 0, -1, 10, 30, false, 10, 9},
        {"on the player's row, moving toward: straight on", 0, 1, 10, 30, false, 10, 11},
        {"in the player's column, moving away: straight on", -1, 0, 20, 10, false, 9, 10},
        {"the turn is walled: straight on", 0, 1, 20, 30, true, 10, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Rig rig;
        open_square(rig);
        player_in_hole(rig, c.player_row, c.player_x);
        // Painted after open_square, which would otherwise blank the cell again.
        if (c.wall_below) put(rig.screen(), 11, 10, wall, wall_colour);
        show_ghost(rig, 10, 10, c.dy, c.dx);
        // A turn toward the player and a straight move cost the same single draw.
        step_counting_draws(rig, 1);
        const Actor& g = rig.actor(2);
        EXPECT_EQ(g.row, c.to_row);
        EXPECT_EQ(g.x, c.to_x);
        // The ghost moves one cell in each case, so its displacement from (10, 10) is also its new
        // direction: to (11, 10) means dy 1, dx 0.
        EXPECT_EQ(g.move_dy, c.to_row - 10);
        EXPECT_EQ(g.move_dx, c.to_x - 10);
    }
}

struct Step {
    int dy, dx;
};
constexpr Step up{-1, 0}, down{1, 0}, left{0, -1}, right{0, 1};

// The side a sidestep takes for a coin, as the rules list them.
Step sidestep(Step motion, int coin) {
    // In each of the four motions the side is the motion with its axes swapped, times the coin: up
    // (-1, 0) with coin 1 gives (0, -1), left, and with coin -1 gives right. The final return
    // serves a motion to the right, so the motion must be one of the four unit steps.
    if (motion.dy == -1) return coin == 1 ? left : right;
    if (motion.dy == 1) return coin == 1 ? right : left;
    if (motion.dx == -1) return coin == 1 ? up : down;
    return coin == 1 ? down : up;
}

// Covers 4 motions, 2 coins and 4 sets of open cells, 32 rounds in all, with a wall always ahead.
// Each set opens less than the one before, so each round shows which way comes next in the order:
// coin side, other side, back, stay.
TEST(GhostStep, BlockedAheadItSidestepsByTheCoinThenTheOtherSideThenBackThenStays) {
    enum class Open { both_sides, other_side_only, behind_only, nothing };
    for (const Step motion : {up, down, left, right}) {
        for (const int coin : {1, -1}) {
            for (const Open open : {Open::both_sides, Open::other_side_only, Open::behind_only, Open::nothing}) {
                SCOPED_TRACE("motion " + std::to_string(motion.dy) + "," + std::to_string(motion.dx) +
                             " coin " + std::to_string(coin) + " case " + std::to_string(static_cast<int>(open)));
                Rig rig;
                Screen& s = rig.screen();
                fill_with_walls(s);
                start_play(rig);
                // The player in line with the ghost's motion, so that no turn chases it.
                if (motion.dy == 0)
                    player_in_hole(rig, 10, 30);
                else
                    player_in_hole(rig, 20, 10);
                const Step side = sidestep(motion, coin);
                const Step other{-side.dy, -side.dx};
                const Step back{-motion.dy, -motion.dx};
                // Only this set leaves both sides open, so it is the one where the coin decides
                // the result. The cell behind is open here too, which shows that a side is
                // preferred to turning back.
                if (open == Open::both_sides) put(s, 10 + side.dy, 10 + side.dx, 32, wall_colour);
                if (open == Open::both_sides || open == Open::other_side_only)
                    put(s, 10 + other.dy, 10 + other.dx, 32, wall_colour);
                if (open != Open::nothing) put(s, 10 + back.dy, 10 + back.dx, 32, wall_colour);
                show_ghost(rig, 10, 10, motion.dy, motion.dx);
                // Set last, just before the step, so that no earlier draw shifts the sequence.
                // Ghost 2 moves before ghosts 3 to 5, so the generator's first two draws are its
                // own.
                rig.game.random = generator_with_coin(coin, 2);  // the unused draw comes first
                step_counting_draws(rig, 2);

                const Step taken = open == Open::both_sides        ? side
                                   : open == Open::other_side_only ? other
                                   : open == Open::behind_only     ? back
                                                                   : Step{0, 0};
                const Actor& g = rig.actor(2);
                EXPECT_EQ(g.row, 10 + taken.dy);
                EXPECT_EQ(g.x, 10 + taken.dx);
                // With no way open the ghost keeps its old motion instead of stopping, so it tries
                // the same way again on the next step.
                const Step motion_after = open == Open::nothing ? motion : taken;
                EXPECT_EQ(g.move_dy, motion_after.dy);
                EXPECT_EQ(g.move_dx, motion_after.dx);
                EXPECT_EQ(glyph_at(s, g.row, g.x), 3);
            }
        }
    }
}

// The rules change with the ghost's place. Inside the house, tested at row 14 for x 18, 20 and 23,
// it makes only the coin draw and never goes straight. In the door and above the house it goes
// straight without a draw and draws the coin only when blocked. Elsewhere it makes one draw, and a
// second when blocked. Pairs such as x 17 against 18, or x 23 against 24 above the house, fix the
// edges of these areas.
TEST(GhostStep, HouseRulesAndTheRandomDrawsOfAMove) {
    struct Case {
        std::string_view name;
        int row, x, dy, dx;
        // Pairs of row and x. Everything else stays wall, so an expected target is reachable only
        // through these cells.
        std::vector<std::pair<int, int>> open;  // cells opened around it
        int player_row, player_x;
        // The draws of ghost 2 alone; step_counting_draws adds those of the parked ghosts.
        int draws;
        int to_row, to_x;  // 0: not checked (the coin decides)
    };
    const Case cases[] = {
        {"inside the house it never goes straight", 14, 20, 0, 1, {{14, 19}, {14, 21}}, 20, 30, 1, 14, 19},
        {"inside, at x 18", 14, 18, -1, 0, {{13, 18}, {15, 18}}, 20, 18, 1, 15, 18},
        {"inside, at x 23 (the wall column)", 14, 23, 1, 0, {{15, 23}, {13, 23}}, 20, 23, 1, 13, 23},
        {"x 17 follows the general rules", 14, 17, -1, 0, {{13, 17}, {15, 17}}, 20, 17, 1, 13, 17},
        {"in the door, straight first and no chase", 12, 19, -1, 0, {{11, 19}, {12, 20}}, 20, 30, 0, 11, 19},
        {"in the door, blocked ahead", 12, 20, -1, 0, {{12, 19}, {12, 21}}, 20, 30, 1, 12, 0},
        {"above the house, straight first", 11, 23, 0, -1, {{11, 22}, {12, 23}}, 20, 30, 0, 11, 22},
        {"above the house, out of its columns: chases", 11, 24, 0, -1, {{11, 23}, {12, 24}}, 20, 30, 1, 12, 24},
        {"below the house: general rules", 16, 20, 0, 1, {{16, 21}, {17, 20}}, 20, 30, 1, 17, 20},
        {"elsewhere, straight on", 5, 5, 0, 1, {{5, 6}}, 5, 30, 1, 5, 6},
        {"elsewhere, blocked ahead", 5, 5, 0, 1, {{6, 5}}, 5, 30, 2, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Rig rig;
        fill_with_walls(rig.screen());
        start_play(rig);
        player_in_hole(rig, c.player_row, c.player_x);
        for (const auto& [row, x] : c.open) put(rig.screen(), row, x, 32, wall_colour);
        show_ghost(rig, c.row, c.x, c.dy, c.dx);
        step_counting_draws(rig, c.draws);
        const Actor& g = rig.actor(2);
        EXPECT_EQ(g.row, c.to_row);
        if (c.to_x != 0) {
            EXPECT_EQ(g.x, c.to_x);
        } else {
            // From the door at (12, 20) the coin leads to x 19 or 21. The row is fixed, so it is
            // enough that the ghost left x 20.
            EXPECT_NE(g.x, c.x);
        }
    }
}

// A ghost remembers only the glyph beneath it, not its colour. Leaving the cell, it writes the
// glyph in whatever colours the screen has at that moment. A pill crossed by a ghost therefore
// comes back as glyph 249 in another colour and acts as a plain dot.
TEST(GhostStep, CarriesWhatItStandsOnAndPutsItBackInTheColoursInForce) {
    struct Case {
        std::string_view name;
        Display display;
        int colours_before;  // set before the second step, or -1 for those the first step left
        int attribute;
    };
    const Case cases[] = {
        {"after a ghost step, colour", Display::colour, -1, 1},
        {"after a ghost step, mono", Display::mono, -1, 7},
        {"after the player was drawn", Display::colour, 7, 7},
        {"after a capture", Display::colour, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Rig rig(script_starting_at(clock_time(10, 0, 0), c.display));
        Screen& s = rig.screen();
        fill_with_walls(s);
        start_play(rig);
        player_in_hole(rig, 5, 30);
        corridor(s, 5, 10, 13);
        put(s, 5, 11, 249, 26);  // a pill
        show_ghost(rig, 5, 10, 0, 1);
        ghost_step(rig.game);
        // The second step only means something if the ghost now stands on the pill, so the test
        // ends here otherwise.
        ASSERT_EQ(rig.actor(2).x, 11);
        EXPECT_EQ(rig.actor(2).under_glyph, 249);
        EXPECT_EQ(attribute_at(s, 5, 11), 7);  // the ghost covers it
        // Imitates other drawing between two ghost steps. Ghost 2 moves first in the next step, so
        // these are the colours it finds when it puts the glyph back.
        if (c.colours_before >= 0) s.set_colours(c.colours_before, 0);
        ghost_step(rig.game);
        ASSERT_EQ(rig.actor(2).x, 12);
        EXPECT_EQ(rig.actor(2).under_glyph, 32);
        EXPECT_EQ(glyph_at(s, 5, 11), 249);
        EXPECT_EQ(attribute_at(s, 5, 11), c.attribute);  // no longer a pill
        EXPECT_EQ(rig.actors().dots_left, 468);
        // Ghost steps leave this mapped colour in force, which is why the cases without a change
        // in between expect 1 in colour and 7 in mono.
        EXPECT_EQ(s.attribute(), rig.game.colour_map[1]);
    }
}

// Ghosts move in order and look at the screen, not at each other's records. Ghost 2 sees a blank
// at x 11 and enters it; then ghost 3, recorded there, leaves for x 12 and puts back its own
// blank, which covers ghost 2. Drawing a ghost only on its first move makes this overlap possible.
TEST(GhostStep, AGhostNotYetDrawnWipesOutTheOneThatEnteredItsCell) {
    Rig rig;
    Screen& s = rig.screen();
    fill_with_walls(s);
    start_play(rig);
    player_in_hole(rig, 5, 30);
    corridor(s, 5, 10, 13);
    show_ghost(rig, 5, 10, 0, 1);
    place_ghost(rig.actors(), 3, 5, 11, 0, 1);  // recorded, never drawn: the cell shows a blank
    ghost_step(rig.game);
    EXPECT_EQ(rig.actor(2).x, 11);
    EXPECT_EQ(rig.actor(3).x, 12);
    EXPECT_EQ(glyph_at(s, 5, 11), 32);  // ghost 2 stands there unseen
    EXPECT_EQ(glyph_at(s, 5, 12), 4);
    // Unseen, ghost 2 still finds ghost 3 in its way and turns back; it shows again there.
    ghost_step(rig.game);
    // Ghost 3 still shows at x 12 when ghost 2 moves, and the sides are walls, so back is the one
    // open way. Only afterwards does ghost 3 move on to x 13.
    EXPECT_EQ(rig.actor(2).x, 10);
    EXPECT_EQ(glyph_at(s, 5, 10), 3);
    EXPECT_EQ(glyph_at(s, 5, 11), 32);
    EXPECT_EQ(glyph_at(s, 5, 13), 4);
}

}  // namespace
}  // namespace zumi

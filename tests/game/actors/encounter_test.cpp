// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/actors/actors.h"
#include "game/state/pace.h"
#include "game/screen/cp437.h"
#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

// What one write of a picture takes in ticks: the tests expect 100 of them when a ghost is eaten,
// 596600 ticks, and 200 when the player is caught.
constexpr Tick picture_write = 5966;

// A corridor on row 5, x 8 to 14, the player at x 10 and ghost 2 at x 11; the status line as a
// game starts with the given counters.
struct Meeting {
    // The player's record and its cell on the screen are set by separate calls: place_player puts
    // it at (5, 10), put draws glyph 1 there. The walls come first, or they would cover the
    // corridor.
    explicit Meeting(int lives = 3, int dots = 468, Display display = Display::colour)
        : rig(script_starting_at(clock_time(10, 0, 0), display)) {
        Screen& s = rig.screen();
        fill_with_walls(s);
        corridor(s, 5, 8, 14);
        start_play(rig, lives, dots);
        s.set_colours(rig.game.colour_map[9], 0);
        write_status(s, static_cast<std::int16_t>(dots), static_cast<std::int16_t>(lives));
        place_player(rig.actors(), 5, 10);
        put(s, 5, 10, 1, 7);
    }
    // Ghost 2 beside the player, shown in `foreground`, carrying `under`.
    void ghost(int foreground, int colour, int fright, int under, int dx = -1) {
        // foreground is what the cell shows and colour what the record says; they are separate so
        // that a test can make them disagree. With the default dx the ghost heads for the player.
        place_ghost(rig.actors(), 2, 5, 11, 0, dx);
        Actor& g = rig.actor(2);
        g.colour = static_cast<std::int16_t>(colour);
        g.frightened_timer = static_cast<std::int16_t>(fright);
        g.under_glyph = static_cast<std::int16_t>(under);
        put(rig.screen(), 5, 11, 3, foreground);
    }
    // The player steps into the ghost.
    void player_meets() {
        rig.actor(player).want_dx = 1;
        player_step(rig.game);
    }
    // Ghost 2 steps into the player (it moves left, along the player's row).
    void ghost_meets() { ghost_step(rig.game); }

    // One character for each cell, both ends included, so an expected text for columns 15 to 22
    // has eight characters, blanks counted.
    std::string row25(int first, int last) const {
        std::string utf8;
        for (int c = first; c <= last; ++c) utf8 += cp437_utf8(rig.game.screen.cell_glyph(25, c));
        return utf8;
    }
    std::string trace() const { return rig.trace.str(); }

    Rig rig;
};

enum class Who { player, ghost };

// The glyphs of the cells where a reset sends the actors: (14, x 19..22) and (19, 19).
std::string home_cells(const Screen& s) {
    // Compared before and after a capture, to tell that the reset moves the records without
    // drawing anyone.
    std::string glyphs;
    for (const int x : {19, 20, 21, 22}) glyphs += static_cast<char>(glyph_at(s, 14, x));
    return glyphs + static_cast<char>(glyph_at(s, 19, 19));
}

// Each case makes one step that brings the player and a frightened ghost together, then checks
// time, counters, records, screen and sounds. A life is added up to 3: 2 becomes 3, 1 becomes 2,
// and 3 stays. A carried dot, glyph 249, counts as eaten, so 100 left becomes 99.
TEST(GhostEaten, GhostGoesHomeAndThePlayerTakesItsCell) {
    struct Case {
        std::string_view name;
        Who who;
        int lives;
        int under;  // what the eaten ghost carried
        int lives_after;
        std::string_view faces;  // row 25, columns 15 to 22
    };
    const Case cases[] = {
        {"player steps in, 2 lives, a dot carried", Who::player, 2, 249, 3, "☺☺☺     "},
        {"player steps in, 3 lives", Who::player, 3, 32, 3, "☺☺☺     "},
        {"player steps in, 1 life", Who::player, 1, 32, 2, "☺☺      "},
        {"ghost steps in, 2 lives, a dot carried", Who::ghost, 2, 249, 3, "☺☺☺     "},
        {"ghost steps in, 3 lives", Who::ghost, 3, 32, 3, "☺☺☺     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Meeting m(c.lives, 100);
        Rig& rig = m.rig;
        m.ghost(26, 26, 5, c.under);
        // Set by hand because only the player cases step the player, while the direction is
        // checked at the end of all of them.
        rig.actor(player).move_dx = 1;
        const Random random_before = rig.game.random;
        if (c.who == Who::player)
            m.player_meets();
        else
            m.ghost_meets();

        // The ghost's step reaches the meeting at 1750 * 96 = 168000 ticks, the player's at 0.
        const Tick start = c.who == Who::ghost ? Tick{1750} * 96 : 0;
        EXPECT_EQ(trace_lines(m.trace(), "E "), std::vector<std::string>{"E " + std::to_string(start) + " eaten"});
        EXPECT_EQ(rig.game.timeline.now(), start + 100 * picture_write);
        const Actors& a = rig.actors();
        EXPECT_EQ(a.lives, c.lives_after);
        EXPECT_EQ(m.row25(15, 22), c.faces);
        EXPECT_EQ(a.dots_left, c.under == 249 ? 99 : 100);
        EXPECT_EQ(m.row25(5, 9), c.under == 249 ? " 99  " : " 100 ");
        EXPECT_EQ(a.round_clock_base, clock_units(rig.game));
        EXPECT_EQ(a.round_clock_base, 3601);  // half a second of pictures rounds up

        const Actor& g = rig.actor(2);
        EXPECT_EQ(g.row, 14);
        EXPECT_EQ(g.x, 18);  // its starting cell
        EXPECT_EQ(g.colour, 7);
        // The carried dot has been counted by now, so the ghost goes home with a blank under it.
        EXPECT_EQ(g.under_glyph, 32);
        // From 5, one is lost as by every ghost, and one more when the ghost made the step itself.
        EXPECT_EQ(g.frightened_timer, c.who == Who::ghost ? 3 : 4);  // it runs on
        for (int i = 3; i <= last_ghost; ++i) {
            EXPECT_EQ(rig.actor(i).frightened_timer, -1) << "ghost " << i;  // every ghost loses one
            EXPECT_EQ(rig.actor(i).x, parking_x(i)) << "ghost " << i;       // none moved
        }

        const Actor& p = rig.actor(player);
        EXPECT_EQ(p.row, 5);
        EXPECT_EQ(p.x, 11);
        EXPECT_EQ(p.move_dx, 1);
        EXPECT_EQ(glyph_at(rig.screen(), 5, 11), 1);  // covers the picture
        EXPECT_EQ(attribute_at(rig.screen(), 5, 11), 7);
        EXPECT_EQ(glyph_at(rig.screen(), 5, 10), 32);

        const auto queued = sounds(m.trace());
        ASSERT_EQ(queued.size(), 21u);  // the ghost-eaten tune, then the step tone
        // The death tune starts with the same note; the number of sounds and the last one tell the
        // two apart.
        EXPECT_EQ(queued.front(), (Sound{59, 1397}));
        EXPECT_EQ(queued.back(), (Sound{3, 150}));
        // Only the catching ghost drew: the unused draw of a move outside the house.
        if (c.who == Who::ghost) {
            EXPECT_EQ(rig.game.random.state(), advanced(random_before, 1).state());
        }
    }
}

// Ghost 4 shares the cell in the records, while the screen can show only one glyph there. Both
// carried dots count, 100 - 2 = 98, and each ghost goes to its own place, x 18 and 20, its number
// plus 16.
TEST(GhostEaten, EveryGhostRecordedInTheCellGoesHome) {
    Meeting m(3, 100);
    m.ghost(26, 26, 5, 249);
    place_ghost(m.rig.actors(), 4, 5, 11, 1, 0);
    m.rig.actor(4).under_glyph = 249;
    m.player_meets();
    EXPECT_EQ(m.rig.actor(2).x, 18);
    EXPECT_EQ(m.rig.actor(4).x, 20);
    EXPECT_EQ(m.rig.actor(4).row, 14);
    EXPECT_EQ(m.rig.actors().dots_left, 98);
}

TEST(GhostEaten, TheLastDotCarriedByTheGhostWinsTheGame) {
    Meeting m(2, 1);
    m.ghost(26, 26, 5, 249);
    // Caught by hand, not with EXPECT_THROW, since won must be read. FAIL leaves the test if
    // nothing is thrown.
    try {
        m.player_meets();
        FAIL() << "the game went on";
    } catch (const GameOver& over) {
        EXPECT_TRUE(over.won);
    }
    // The counter, the status line and the player's face are brought up to date before GameOver is
    // thrown.
    EXPECT_EQ(m.rig.actors().dots_left, 0);
    EXPECT_EQ(m.row25(5, 7), " 0 ");
    EXPECT_EQ(glyph_at(m.rig.screen(), 5, 11), 1);
}

// A capture with a life to spare: one life goes, the player and every ghost go home, and the
// carried dot returns to the maze, so the count stays at 468.
TEST(PlayerCaught, LosesALifeAndEveryActorGoesHome) {
    struct Case {
        std::string_view name;
        Who who;
        int lives;
        std::string_view faces;  // row 25, columns 15 to 28
    };
    const Case cases[] = {
        {"player steps in, 3 lives", Who::player, 3, "☺☺            "},
        {"player steps in, 2 lives", Who::player, 2, "☺             "},
        {"ghost steps in, 3 lives", Who::ghost, 3, "☺☺            "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Meeting m(c.lives);
        Rig& rig = m.rig;
        Screen& s = rig.screen();
        m.ghost(7, 7, 0, 249);
        // Ghost 3 has no part in the meeting; it gets a colour and a timer so that the reset has
        // something to clear in it.
        rig.actor(3).colour = 26;
        rig.actor(3).frightened_timer = 9;
        Actor& p = rig.actor(player);
        p.move_dx = 1;
        p.want_dy = -1;  // asked for, blocked, and cleared at the reset
        const Random random_before = rig.game.random;
        const std::string homes_before = home_cells(s);
        if (c.who == Who::player) {
            // Cleared again for the player's own step, so that want_dx is its only wish. The ghost
            // case keeps the -1 to show that the reset clears it.
            p.want_dy = 0;
            m.player_meets();
        } else {
            m.ghost_meets();
        }

        const Tick start = c.who == Who::ghost ? Tick{1750} * 96 : 0;
        EXPECT_EQ(trace_lines(m.trace(), "E "), std::vector<std::string>{"E " + std::to_string(start) + " caught"});
        EXPECT_EQ(rig.game.timeline.now(), start + 200 * picture_write);
        const Actors& a = rig.actors();
        EXPECT_EQ(a.lives, c.lives - 1);
        EXPECT_EQ(m.row25(15, 28), c.faces);
        // The blanks are checked too: all of columns 15 to 28 are written in attribute 5, not only
        // the faces.
        for (int col = 15; col <= 28; ++col) EXPECT_EQ(s.cell_attribute(25, col), 5) << "column " << col;
        EXPECT_EQ(a.dots_left, 468);
        EXPECT_EQ(a.round_clock_base, 3601);

        // The picture gives way to the dot the ghost carried, in the colours of the capture.
        EXPECT_EQ(glyph_at(s, 5, 11), 249);
        EXPECT_EQ(attribute_at(s, 5, 11), 5);
        EXPECT_EQ(glyph_at(s, 5, 10), 32);
        EXPECT_EQ(attribute_at(s, 5, 10), 5);

        EXPECT_EQ(p.row, 19);
        EXPECT_EQ(p.x, 19);
        EXPECT_EQ(p.move_dx, 0);
        EXPECT_EQ(p.want_dx, 0);
        EXPECT_EQ(p.want_dy, 0);
        for (int i = first_ghost; i <= last_ghost; ++i) {
            const Actor& g = rig.actor(i);
            EXPECT_EQ(g.row, 14) << "ghost " << i;
            EXPECT_EQ(g.x, i + 17) << "ghost " << i;  // one right of the starting cells
            EXPECT_EQ(g.colour, 7) << "ghost " << i;
            EXPECT_EQ(g.frightened_timer, 0) << "ghost " << i;
            EXPECT_EQ(g.under_glyph, 32) << "ghost " << i;
        }
        EXPECT_EQ(rig.actor(2).move_dx, -1);  // ghosts keep their directions
        EXPECT_EQ(rig.actor(3).move_dx, 1);
        // Nobody is drawn at home until their next step.
        EXPECT_EQ(home_cells(s), homes_before);
        for (int i = 3; i <= last_ghost; ++i)
            EXPECT_EQ(attribute_at(s, parking_row, parking_x(i)), 5) << "ghost " << i;  // their cells rewritten

        const auto queued = sounds(m.trace());
        ASSERT_EQ(queued.size(), 24u);  // the death tune
        EXPECT_EQ(queued.front(), (Sound{59, 1397}));
        EXPECT_EQ(queued.back(), (Sound{68, 0}));
        if (c.who == Who::ghost) {
            EXPECT_EQ(rig.game.random.state(), advanced(random_before, 1).state());
        }
    }
}

// The game ends before a life is taken or anyone is sent home: lives stays 1, the face stays on
// row 25, and the picture, glyph 168, stays in the ghost's cell whoever stepped.
TEST(PlayerCaught, OnTheLastLifeTheGameEndsWithThePictureLeft) {
    for (const Who who : {Who::player, Who::ghost}) {
        SCOPED_TRACE(who == Who::player ? "player steps in" : "ghost steps in");
        Meeting m(1);
        m.ghost(7, 7, 0, 249);
        try {
            who == Who::player ? m.player_meets() : m.ghost_meets();
            FAIL() << "the game went on";
        } catch (const GameOver& over) {
            EXPECT_FALSE(over.won);
        }
        const Rig& rig = m.rig;
        EXPECT_EQ(rig.game.actors.lives, 1);
        EXPECT_EQ(m.row25(15, 18), "☺   ");  // unchanged
        EXPECT_EQ(glyph_at(rig.game.screen, 5, 11), 168);
        EXPECT_EQ(attribute_at(rig.game.screen, 5, 11), 5);
        EXPECT_EQ(glyph_at(rig.game.screen, 5, 10), 32);
        EXPECT_EQ(attribute_at(rig.game.screen, 5, 10), 14);  // blanked before the picture
        EXPECT_EQ(rig.game.actors[player].x, 10);             // no reset
        EXPECT_EQ(rig.game.actors[2].x, 11);
        // The death tune is queued in full before GameOver is thrown.
        EXPECT_EQ(sounds(m.trace()).size(), 24u);
    }
}

// Where the colour display has attributes 5 and 14, this one has 7 for the picture and 15 for the
// cell the player left.
TEST(PlayerCaught, OnAMonochromeDisplayThePicturesAreNormalAndTheVanishingBright) {
    Meeting m(1, 468, Display::mono);
    m.ghost(7, 7, 0, 32);
    EXPECT_THROW(m.player_meets(), GameOver);
    EXPECT_EQ(attribute_at(m.rig.screen(), 5, 11), 7);
    EXPECT_EQ(attribute_at(m.rig.screen(), 5, 10), 15);
}

// The foreground in the ghost's cell decides: 26 means eaten, 7 and 4 mean caught. Each case gives
// the record the opposite state, and whether the glyph is 3 or 249 makes no difference.
TEST(Encounter, IsDecidedByWhatTheGhostsCellShows) {
    struct Case {
        std::string_view name;
        Who who;
        int shown_glyph, shown_foreground;  // what the ghost's cell shows
        int colour, fright;                 // the ghost's record
        bool eaten;
    };
    const Case cases[] = {
        {"frightened but not yet redrawn", Who::player, 3, 7, 26, 9, false},
        {"redrawn blinking, fright run out since", Who::player, 3, 26, 7, 0, true},
        {"an unseen ghost on a pill", Who::ghost, 249, 26, 7, 0, true},
        {"an unseen frightened ghost on a dot", Who::ghost, 249, 4, 26, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // With 2 lives both outcomes show in the counter: eaten gives 3, caught 1. From 3 an eaten
        // ghost would add nothing, and from 1 a capture would throw.
        Meeting m(2);
        m.ghost(c.shown_foreground, c.colour, c.fright, 32);
        // Overwrites the glyph 3 just drawn, as the cell of an unseen ghost shows the dot or pill
        // instead.
        put(m.rig.screen(), 5, 11, c.shown_glyph, c.shown_foreground);
        if (c.who == Who::player)
            m.player_meets();
        else
            m.ghost_meets();
        const auto e = trace_lines(m.trace(), "E ");
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(words(e[0])[2], c.eaten ? "eaten" : "caught");
        EXPECT_EQ(m.rig.actors().lives, c.eaten ? 3 : 1);
    }
}

}  // namespace
}  // namespace zumi

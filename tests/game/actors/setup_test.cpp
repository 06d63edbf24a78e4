// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "game/actors/actors.h"
#include "game/board/board.h"
#include "game/screen/cp437.h"
#include "tests/support/rig.h"

namespace zumi {
namespace {

using namespace fixture;

// The generator written out once more: the next state and its top bit.
std::uint32_t next_state(std::uint32_t s) { return (214013u * s + 1744579u) % 16777216u; }

struct Direction {
    int dy, dx;
    // Member-by-member equality is what lets whole vectors of directions be compared in one check.
    bool operator==(const Direction&) const = default;
};

// The starting directions that the eight draws after seeding give, from the state after seeding.
std::vector<Direction> directions_from(std::uint32_t state) {
    std::vector<Direction> out;
    for (int ghost = 0; ghost < 4; ++ghost) {
        // Each ghost takes two draws, the sign first and the axis second; swapping them would give
        // other directions from the same state. The product in next_state may wrap at 32 bits,
        // which does no harm because 16777216 divides that range.
        state = next_state(state);
        const int coin = state >= 8388608u ? 1 : -1;  // 0.5 and above rounds to 1
        state = next_state(state);
        const int a = state >= 8388608u ? 1 : 0;
        // An a of 1 puts the coin in dy and 0 puts it in dx, so a ghost always starts moving along
        // exactly one axis: a 0 and coin -1 give (0, -1), left.
        out.push_back({a * coin, (1 - a) * coin});
    }
    return out;
}

std::vector<Direction> directions_of(const Actors& a) {
    std::vector<Direction> out;
    // Ghosts are listed in the order in which directions_from draws for them, so the two vectors
    // match place by place.
    for (int i = first_ghost; i <= last_ghost; ++i) out.push_back({a[i].move_dy, a[i].move_dx});
    return out;
}

// The board as a game draws it, with the row-25 banner before it.
void board(Rig& rig) {
    Screen& s = rig.screen();
    // Clearing comes first, as a second game on the same rig would otherwise keep the old status
    // line and actors.
    s.clear_screen();
    s.move_cursor(25, 28);
    s.write_text("  Z U M I - D O X ");
    draw_board(s, rig.game.colour_map);
}

// The bases equal hours * 360 + minutes * 60 + seconds: 7:37:34 gives 2520 + 2220 + 34 = 4774. The
// largest, 11879 at 23:59:59, fits the 16-bit field. Fractions of a second do not count.
TEST(SetupRound, FillsTheCountersAndTheRecords) {
    struct Case {
        std::int64_t start;
        std::int16_t base;
    };
    for (const Case c : {Case{clock_time(10, 0, 0), 3600}, Case{clock_time(0, 0, 0), 0},
                         Case{clock_time(23, 59, 59), 11879}, Case{clock_time(7, 37, 34, 16), 4774}}) {
        SCOPED_TRACE(c.base);
        Rig rig(script_starting_at(c.start));
        board(rig);
        const std::uint64_t before = rig.screen().hash();
        std::string board_before;
        for (int row = 1; row <= 24; ++row)
            for (int col = 1; col <= 80; ++col) board_before += static_cast<char>(rig.screen().cell_glyph(row, col));
        // Leftover values of an earlier game, so that the checks below prove a reset and not just
        // the initial state of a new rig.
        rig.actors().dots_left = 5;
        rig.actor(player).want_dx = 1;
        rig.actor(2).frightened_timer = 9;

        setup_round(rig.game);
        const Actors& a = rig.actors();
        EXPECT_EQ(a.lives, 3);
        EXPECT_EQ(a.dots_left, 468);
        EXPECT_EQ(a.round_clock_base, c.base);
        EXPECT_EQ(a[player].glyph, 1);
        EXPECT_EQ(a[player].row, 19);
        EXPECT_EQ(a[player].x, 19);
        EXPECT_EQ(a[player].colour, 7);
        EXPECT_EQ(a[player].under_glyph, 32);
        // The four values are combined bit by bit, so the result is 0 only if each of them is 0.
        EXPECT_EQ(a[player].move_dy | a[player].move_dx | a[player].want_dy | a[player].want_dx, 0);
        for (int i = first_ghost; i <= last_ghost; ++i) {
            EXPECT_EQ(a[i].glyph, i + 1);
            EXPECT_EQ(a[i].row, 14);
            // Ghosts 2 to 5 start side by side at x 18 to 21.
            EXPECT_EQ(a[i].x, i + 16);
            EXPECT_EQ(a[i].colour, 7);
            EXPECT_EQ(a[i].under_glyph, 32);
            EXPECT_EQ(a[i].frightened_timer, 0);
            EXPECT_EQ(a[i].want_dy | a[i].want_dx, 0);
        }
        // Seeded with the base, then eight draws.
        const std::uint32_t seeded = static_cast<std::uint32_t>(c.base) * 256 + 5;
        EXPECT_EQ(directions_of(a), directions_from(seeded));
        std::uint32_t s = seeded;
        for (int i = 0; i < 8; ++i) s = next_state(s);
        // Equal states after eight steps show that setup makes no draw beyond the two for each
        // ghost.
        EXPECT_EQ(rig.game.random.state(), s);

        // Only the status line is drawn: no actor shows yet.
        std::string board_after;
        for (int row = 1; row <= 24; ++row)
            for (int col = 1; col <= 80; ++col) board_after += static_cast<char>(rig.screen().cell_glyph(row, col));
        EXPECT_EQ(board_after, board_before);
        // Rows 1 to 24 are unchanged, so the difference must come from row 25.
        EXPECT_NE(rig.screen().hash(), before);
        std::string status;
        // Converted to UTF-8 so that glyph 1 reads as a face. One face stands for each of the 3
        // lives.
        for (int col = 1; col <= 17; ++col) status += cp437_utf8(rig.screen().cell_glyph(25, col));
        EXPECT_EQ(status, "dots 468      ☺☺☺");
        EXPECT_EQ(rig.screen().cell_attribute(25, 1), 9);
    }
}

// Seeding replaces the upper 16 bits of the state and leaves the low byte alone. Two games started
// at the same clock time can therefore have different ghosts, depending on how many draws came
// before.
TEST(SetupRound, ALaterGameKeepsTheLowByteThatThePreviousGameLeft) {
    Rig rig(script_starting_at(clock_time(10, 0, 0)));
    board(rig);
    setup_round(rig.game);
    rig.game.random.random_unit();  // the ghosts of the first game drew some more
    // Must be read after the last draw and before setup_round, which draws again and changes the
    // low byte.
    const std::uint32_t low = rig.game.random.state() % 256;
    board(rig);
    setup_round(rig.game);
    EXPECT_EQ(directions_of(rig.actors()), directions_from(3600u * 256 + low));
}

// The two clocks differ by 49 hundredths of a second, which the base ignores. Both rigs are new,
// so their low bytes agree too, and the whole sequence of draws is the same.
TEST(SetupRound, TheSameClockGivesTheSameGhosts) {
    Rig a(script_starting_at(clock_time(12, 34, 56)));
    Rig b(script_starting_at(clock_time(12, 34, 56, 49)));
    board(a);
    board(b);
    setup_round(a.game);
    setup_round(b.game);
    EXPECT_EQ(directions_of(a.actors()), directions_of(b.actors()));
    EXPECT_EQ(a.game.random.state(), b.game.random.state());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.game.random.random_unit(), b.game.random.random_unit());
}

}  // namespace
}  // namespace zumi

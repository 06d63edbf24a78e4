// SPDX-License-Identifier: MIT
#pragma once
// A whole game on the headless machine, for tests that drive the rules on a board drawn by
// hand. Nothing runs until a test calls a rule; the trace collects what the rules tell.
#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/actors/actors.h"
#include "game/actors/board_cells.h"
#include "game/flow/flow.h"
#include "game/state/game.h"
#include "platform/headless/headless.h"
#include "platform/records/script.h"
#include "ground/speaker.h"

namespace zumi::fixture {

// A time of day in hundredths of a second.
constexpr std::int64_t clock_time(int h, int m, int s, int cc = 0) {
    return ((h * 60LL + m) * 60 + s) * 100 + cc;
}

inline Script script_starting_at(std::int64_t hundredths, Display display = Display::colour) {
    Script s;
    s.start_hundredths = hundredths;
    s.display = display;
    return s;
}

struct Rig {
    explicit Rig(Script s = Script{}) : script(std::move(s)) {
        machine.attach(game.screen);
        // As in play: the intro tune has asked for background sound and a speed was chosen.
        game.music.background = true;
        game.speed_count = 1750;
    }

    Screen& screen() { return game.screen; }
    Actors& actors() { return game.actors; }
    Actor& actor(int i) { return game.actors[i]; }
    StepReport step_report() const { return {game.actors, game.screen}; }

    Script script;
    std::ostringstream trace;
    HeadlessMachine machine{script, trace};
    SilentSpeaker speaker;
    Game game{machine, machine, speaker, script.display, script.limit, script.start_hundredths};
};

// A script written out as its text.
inline Script script_from(const std::string& text) {
    std::istringstream in(text);
    return parse_script(in, "test.script");
}

// The whole program on the headless machine, from start-up to its end.
struct ProgramRun {
    std::string trace;
    EndReason why;
};
inline ProgramRun run_script(const std::string& script_text) {
    const Script script = script_from(script_text);
    std::ostringstream out;
    HeadlessMachine machine(script, out);
    SilentSpeaker speaker;
    Game game(machine, machine, speaker, script.display, script.limit, script.start_hundredths);
    machine.attach(game.screen);
    const EndReason why = run_program(game);
    return {out.str(), why};
}

// ---- Boards drawn by hand -------------------------------------------------------------

inline constexpr int wall = 219;
inline constexpr int wall_colour = 4;

// Rows 1 to 24 solid wall in colour 4, as the maze would read; row 25 is left alone.
inline void fill_with_walls(Screen& screen) {
    screen.set_colours(wall_colour, 0);
    for (int row = 1; row <= 24; ++row) {
        screen.move_cursor(row, 1);
        screen.write_formatted("&", repeat_glyph(79, wall));
    }
}

// Writes `code` into board cell (row, x) in `foreground` on 0.
inline void put(Screen& screen, int row, int x, int code, int foreground) {
    screen.set_colours(foreground, 0);
    write_board(screen, row, x, code);
}

// A corridor of blanks (or dots) from (row, x0) to (row, x1), ends included.
inline void corridor(Screen& screen, int row, int x0, int x1, int code = 32, int foreground = 4) {
    for (int x = x0; x <= x1; ++x) put(screen, row, x, code, foreground);
}
inline void shaft(Screen& screen, int x, int row0, int row1, int code = 32, int foreground = 4) {
    for (int row = row0; row <= row1; ++row) put(screen, row, x, code, foreground);
}

inline int glyph_at(const Screen& screen, int row, int x) { return board_glyph(screen, row, x); }
inline int attribute_at(const Screen& screen, int row, int x) { return board_attribute(screen, row, x); }

// ---- Actors ---------------------------------------------------------------------------

// Ghost i as setup_round makes it, but at (row, x) moving (dy, dx); not drawn.
inline void place_ghost(Actors& a, int i, int row, int x, int dy, int dx) {
    a[i] = Actor{.glyph = static_cast<std::int16_t>(i + 1), .colour = 7,
                 .row = static_cast<std::int16_t>(row), .x = static_cast<std::int16_t>(x),
                 .under_glyph = 32, .frightened_timer = 0,
                 .move_dy = static_cast<std::int16_t>(dy), .move_dx = static_cast<std::int16_t>(dx)};
}

inline void place_player(Actors& a, int row, int x, int dy = 0, int dx = 0) {
    a[player] = Actor{.glyph = 1, .colour = 7, .row = static_cast<std::int16_t>(row),
                      .x = static_cast<std::int16_t>(x), .under_glyph = 32,
                      .move_dy = static_cast<std::int16_t>(dy), .move_dx = static_cast<std::int16_t>(dx)};
}

// Parking cells on row 2 (x 2, 4, 6, 8 for ghosts 2 to 5): on a board of walls each is a
// one-cell hole, so a parked ghost stays where it is and makes exactly two random draws
// (the unused one and the sidestep) per move.
inline constexpr int parking_row = 2;
constexpr int parking_x(int ghost) { return 2 * (ghost - 1); }
inline constexpr int draws_per_parked_move = 2;

inline void park_ghost(Rig& rig, int i) {
    put(rig.screen(), parking_row, parking_x(i), 32, wall_colour);
    place_ghost(rig.actors(), i, parking_row, parking_x(i), 0, 1);
}
inline void park_ghosts(Rig& rig) {
    for (int i = first_ghost; i <= last_ghost; ++i) park_ghost(rig, i);
}

// A game under way: the given counters and every ghost parked; the test places the player.
inline void start_play(Rig& rig, int lives = 3, int dots_left = 468) {
    Actors& a = rig.actors();
    a.lives = static_cast<std::int16_t>(lives);
    a.dots_left = static_cast<std::int16_t>(dots_left);
    a.round_clock_base = 0;
    park_ghosts(rig);
}

// The generator `r` after n more draws.
inline Random advanced(Random r, int n) {
    for (int i = 0; i < n; ++i) r.random_unit();
    return r;
}

// ---- The trace ------------------------------------------------------------------------

inline std::vector<std::string> trace_lines(const std::string& trace, std::string_view prefix = "") {
    std::vector<std::string> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

inline std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline std::uint64_t number(std::string_view word) {
    std::uint64_t n = 0;
    std::from_chars(word.data(), word.data() + word.size(), n);
    return n;
}

struct Sound {
    std::uint16_t units;
    std::uint16_t hz;
    bool operator==(const Sound&) const = default;
};

// The entries queued, as the trace's S lines give them.
inline std::vector<Sound> sounds(const std::string& trace) {
    std::vector<Sound> out;
    for (const std::string& line : trace_lines(trace, "S ")) {
        const auto w = words(line);
        out.push_back({static_cast<std::uint16_t>(number(w[2])), static_cast<std::uint16_t>(number(w[3]))});
    }
    return out;
}

// The tunes and tones of the game, as entries.
inline const std::vector<Sound> step_tone{{3, 150}};
inline const std::vector<Sound> bump_tone{{6, 3800}};
// At tempo 255 (the dot tune sets it): A F G A in octave 2, D in octave 4.
inline const std::vector<Sound> dot_tune{{7, 440}, {1, 0}, {7, 349}, {1, 0}, {7, 392},
                                         {1, 0}, {7, 440}, {1, 0}, {7, 1175}, {1, 0}};

// A SCREEN block of the trace: its 25 glyph rows (UTF-8), 25 attribute rows and the cursor.
struct ScreenDump {
    std::uint64_t tick = 0;
    std::vector<std::string> glyph_rows;
    std::vector<std::string> attribute_rows;
    std::string cursor;
};

inline std::vector<ScreenDump> screen_dumps(const std::string& trace) {
    std::vector<ScreenDump> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SCREEN ", 0) != 0) continue;
        ScreenDump d;
        d.tick = number(std::string_view(line).substr(7));
        for (int r = 0; r < 25 && std::getline(in, line); ++r) d.glyph_rows.push_back(line);
        for (int r = 0; r < 25 && std::getline(in, line); ++r) d.attribute_rows.push_back(line);
        std::getline(in, d.cursor);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zumi::fixture

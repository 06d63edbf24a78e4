// SPDX-License-Identifier: MIT
#pragma once
// All the state of one run of the program, made once by the run and shared by the rules.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/board/actor_table.h"
#include "game/board/board.h"
#include "game/events/events.h"
#include "ground/timeline.h"
#include "game/input/keyboard.h"
#include "game/state/random.h"
#include "game/screen/display.h"
#include "game/screen/screen.h"
#include "game/sound/music.h"
#include "game/sound/sound_queue.h"

namespace zumi {

class Speaker;

// The colours the game writes with, from the display that the equipment byte gives.
ColourMap build_colour_map(std::uint8_t equipment);

struct Game {
    Game(Platform& platform, Events& listener, Speaker& speaker, Display display,
         Tick limit, std::int64_t start_hundredths);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Events& events;
    Platform& platform;
    Keyboard keyboard;
    Timeline timeline;
    Screen screen;
    const ColourMap colour_map;
    MusicState music;
    SoundQueue sound;
    Random random;
    Actors actors;
    std::int16_t speed_count = 0;
    int player_steps = 0;  // counted over the whole run, later games included
};

void play_music(Game& game, std::string_view text);

// Everything of a run that is not its flow's place: with the flow at the start of a player
// step, the flow can go on from this alone (resume_program).
struct GameSnapshot {
    Tick now = 0;
    Keyboard::Snapshot keyboard;
    Screen::Look screen;
    MusicState music;
    std::vector<SoundQueue::Entry> sound;
    std::uint32_t random = 0;
    Actors actors;
    std::int16_t speed_count = 0;
    int player_steps = 0;
    bool operator==(const GameSnapshot&) const = default;
};
GameSnapshot snapshot(const Game& game);
// Into a game made as the snapshot's was and not yet run; its speaker hears the sound queued.
void restore(Game& game, const GameSnapshot& s);

}  // namespace zumi

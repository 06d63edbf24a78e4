#pragma once
// All the state of one run of the program, made once by the run and shared by the rules.
#include <array>
#include <cstdint>
#include <string_view>

#include "actors/actors.h"
#include "board/board.h"
#include "flow/events.h"
#include "flow/timeline.h"
#include "input/keyboard.h"
#include "input/random.h"
#include "screen/screen.h"
#include "sound/music.h"
#include "sound/sound_queue.h"

namespace zumi {

class Speaker;

// The display kind as the PC's equipment byte gives it: bits 4 and 5 both set mean monochrome.
inline constexpr std::uint8_t colour_display = 0x20;
inline constexpr std::uint8_t mono_display = 0x30;

ColourMap build_colour_map(std::uint8_t equipment);

struct Game {
    Game(Platform& platform, Events& listener, Speaker& speaker, std::uint8_t equipment,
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

}  // namespace zumi

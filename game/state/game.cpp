// SPDX-License-Identifier: MIT
#include "game/state/game.h"

#include "game/screen/colours.h"

namespace zumi {

// Holds the wiring of a run and its copying out and back. The constructor ties keyboard, timeline,
// music and sound together by reference, play_music feeds formed notes into the sound queue, and
// snapshot and restore carry the changing state across.
ColourMap build_colour_map(std::uint8_t equipment) {
    ColourMap map{};
    const bool mono = (equipment & display_bits) == equipment_byte(Display::mono);
    for (int n = 0; n < 16; ++n) {
        // On mono, black stays black, the others up to 8 turn light grey and 9 to 15 white.
        const int shown = !mono ? n : n == colour::black ? colour::black : n <= 8 ? colour::light_grey : colour::white;
        map[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(shown);
    }
    return map;
}

Game::Game(Platform& platform_, Events& listener, Speaker& speaker, Display display,
           Tick limit, std::int64_t start_hundredths)
    : events(listener),
      platform(platform_),
      timeline(platform_, keyboard, limit, start_hundredths),
      colour_map(build_colour_map(equipment_byte(display))),
      sound(timeline, keyboard, speaker, listener, music) {
    // The handler keeps this object's address, which holds because a Game cannot be copied.
    keyboard.on_break([this] { sound.stop_sound(); });
}

void play_music(Game& game, std::string_view text) {
    zumi::play_music(text, game.music,
                     [&game](std::uint16_t units, std::uint16_t hz) { game.sound.queue_sound(units, hz); });
}

GameSnapshot snapshot(const Game& game) {
    return {game.timeline.now(), game.keyboard.snapshot(), game.screen.look(), game.music, game.sound.entries(),
            game.random.state(), game.actors, game.speed_count, game.player_steps};
}

// The colour map is not restored: it is const and comes from the display given at construction.
void restore(Game& game, const GameSnapshot& s) {
    game.timeline.restore(s.now);
    game.keyboard.restore(s.keyboard);
    game.screen.restore(s.screen);
    game.music = s.music;
    game.sound.restore(s.sound);
    game.random.restore(s.random);
    game.actors = s.actors;
    game.speed_count = s.speed_count;
    game.player_steps = s.player_steps;
}

}  // namespace zumi

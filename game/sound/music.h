// SPDX-License-Identifier: MIT
#pragma once
// The note language of the game's tunes: play_music reads a text left to right, keeps its
// settings in MusicState for the whole run and hands every note and rest, as it is formed,
// to the queue as one or two entries.
#include <cstdint>
#include <functional>
#include <string_view>

namespace zumi {

enum class Articulation { normal, legato, staccato };

struct MusicState {
    int tempo = 120;       // quarter notes a minute, 32..255
    int note_length = 4;   // 1 whole .. 64 sixty-fourth
    int octave = 4;        // 0..6; octave 2 holds the A of 440 Hz
    Articulation articulation = Articulation::normal;
    bool background = false;
    bool operator==(const MusicState&) const = default;
};

// Receives one entry: `units` sound units of `hz` hertz, 0 for silence.
using QueueSound = std::function<void(std::uint16_t units, std::uint16_t hz)>;

// Plays `text`; a fault ends the program with "Illegal function call" where it is found,
// after the entries before it have been queued.
void play_music(std::string_view text, MusicState& state, const QueueSound& queue);

}  // namespace zumi

// SPDX-License-Identifier: MIT
// play_music on arbitrary bytes. The input is cut at newlines into texts played one after
// another on one MusicState, as the game plays its tunes, so that settings left by one text
// reach the next. Every text must end normally or with Illegal function call, queue only
// entries the note language can form, leave the settings in range, and do the same when
// replayed from the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ground/program_end.h"
#include "game/sound/music.h"

namespace {

struct Entry {
    std::uint16_t units;
    std::uint16_t hz;
    bool operator==(const Entry&) const = default;
};

struct Outcome {
    std::vector<Entry> entries;
    bool failed = false;
    bool operator==(const Outcome&) const = default;
};

void require(bool ok) {
    if (!ok) std::abort();
}

bool in_range(const zumi::MusicState& s) {
    return s.tempo >= 32 && s.tempo <= 255 && s.note_length >= 1 && s.note_length <= 64 &&
           s.octave >= 0 && s.octave <= 6;
}

Outcome run(std::string_view text, zumi::MusicState& state) {
    Outcome out;
    const zumi::QueueSound queue = [&](std::uint16_t units, std::uint16_t hz) {
        // Notes lie between C of octave 0 and B of octave 6; 0 is silence.
        require(units >= 1);
        require(hz == 0 || (hz >= 65 && hz <= 7902));
        out.entries.push_back({units, hz});
    };
    try {
        zumi::play_music(text, state, queue);
    } catch (const zumi::ProgramEnd& end) {
        require(end.why == zumi::EndReason::illegal_function_call);
        out.failed = true;
    }
    // Each note takes at least one character and gives at most two entries.
    require(out.entries.size() <= 2 * text.size());
    require(in_range(state));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    zumi::MusicState state;
    std::size_t from = 0;
    for (;;) {
        const std::size_t cut = input.find('\n', from);
        const std::string_view text = input.substr(from, cut == std::string_view::npos
                                                             ? std::string_view::npos
                                                             : cut - from);
        zumi::MusicState again = state;
        const Outcome first = run(text, state);
        const Outcome second = run(text, again);
        require(first == second);
        require(again.tempo == state.tempo && again.note_length == state.note_length &&
                again.octave == state.octave && again.articulation == state.articulation &&
                again.background == state.background);
        if (cut == std::string_view::npos) break;
        from = cut + 1;
    }
    return 0;
}

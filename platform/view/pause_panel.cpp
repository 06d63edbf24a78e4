// SPDX-License-Identifier: MIT
#include "platform/view/pause_panel.h"

#include <algorithm>
#include <string_view>

namespace zumi {

namespace {

// The panel in bright white on blue: bold and reverse video on a monochrome display.
constexpr std::uint8_t panel_attribute = 0x1F;

// `lower` has to be a lower-case letter: its capital is found by the shift from 'a' to 'A', so
// that q and Q both match.
bool is_letter(const Key& key, char lower) {
    return key == keys::printable(lower) || key == keys::printable(static_cast<char>(lower - 'a' + 'A'));
}

}  // namespace

// Writes straight into the cells passed in, so a caller that wants what lies under the panel again
// works on a copy, such as cells_of makes.
void lay_panel(ScreenCells& cells, const std::vector<std::string>& lines, std::optional<int> top_row) {
    std::size_t text_width = 0;
    for (const std::string& line : lines) text_width = std::max(text_width, line.size());
    // A frame, and a blank column on each side of the text and a blank row above and below it.
    const int inner = std::min(static_cast<int>(text_width) + 4, Screen::columns - 2);
    const int inner_rows = std::min(static_cast<int>(lines.size()) + 2, Screen::rows - 2);
    // The 8 lines of a game played give inner_rows 10 and a box 12 rows high: (25 - 12) / 2 + 1 =
    // 7, so rows 7 to 18. The clamp keeps a row asked for from pushing the box off the screen:
    // here 13 is the lowest top, with the bottom at 25.
    const int top = std::clamp(top_row.value_or((Screen::rows - inner_rows - 2) / 2 + 1), 1,
                               Screen::rows - inner_rows - 1);
    const int left = (Screen::columns - inner - 2) / 2 + 1;
    const auto put = [&](int r, int c, char glyph) {
        cells[static_cast<std::size_t>((r - 1) * Screen::columns + c - 1)] =
            Cell{static_cast<std::uint8_t>(glyph), panel_attribute};
    };
    const int bottom = top + inner_rows + 1;
    const int right = left + inner + 1;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const bool edge_row = r == top || r == bottom;
            const bool edge_column = c == left || c == right;
            char glyph = ' ';
            // Double-line corners of code page 437. The codes are above 127, where a char may be
            // negative; put() casts them back to the same byte.
            if (edge_row && edge_column) glyph = static_cast<char>(r == top ? (c == left ? 201 : 187) : (c == left ? 200 : 188));
            else if (edge_row) glyph = static_cast<char>(205);
            else if (edge_column) glyph = static_cast<char>(186);
            put(r, c, glyph);
        }
    }
    // The first line is the title, centred; the others stand in a column under it.
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < inner_rows - 2; ++i) {
        const std::string_view text = std::string_view(lines[i]).substr(0, static_cast<std::size_t>(inner - 2));
        // The title is centred by its own length, the other lines by the widest one, so that they
        // all start in the same column. With a widest line of 24, inner is 28 and left 26: the
        // column starts at 29, and "Paused" at 27 + 11 = 38.
        const int width = i == 0 ? static_cast<int>(text.size()) : static_cast<int>(text_width);
        const int at = left + 1 + (inner - width) / 2;
        for (std::size_t k = 0; k < text.size(); ++k) put(top + 2 + static_cast<int>(i), at + static_cast<int>(k), text[k]);
    }
}

std::vector<std::string> PausePanel::lines(PanelSound sound) const {
    std::vector<std::string> lines = {"Paused", ""};
    if (!replay_) lines.emplace_back("arrow keys  steer");
    lines.emplace_back(replay_ ? "p           go on" : "p Esc       go on");
    if (replay_) {
        lines.emplace_back(", .         a step back, on");
        lines.emplace_back("- +         slower, faster");
        lines.emplace_back("left right  10 s back, on");
    }
    // The state is what the sound is now, the text what m would change it to: on gives "sound
    // off".
    switch (sound) {
        case PanelSound::none: lines.emplace_back("m           (no sound)"); break;
        case PanelSound::on: lines.emplace_back("m           sound off"); break;
        case PanelSound::off: lines.emplace_back("m           sound on"); break;
    }
    lines.emplace_back("q           quit");
    lines.emplace_back("Ctrl-Z      suspend");
    lines.emplace_back("Ctrl-\\      quit at once");
    return lines;
}

bool PausePanel::opens(const Key& key) const { return !replay_ && (is_letter(key, 'q') || key == keys::esc); }

// none does not mean that the key is dead: p, and in a replay the speed and jump keys that lines()
// lists, come out as none and are left to the caller. Esc goes on only in a game played, as the
// panel says.
PauseAction PausePanel::action(const Key& key) const {
    if (is_letter(key, 'q')) return PauseAction::quit;
    if (is_letter(key, 'm')) return PauseAction::sound;
    if (key == keys::esc && !replay_) return PauseAction::go_on;
    if (key == keys::printable('.') && replay_) return PauseAction::step;
    if (key == keys::printable(',') && replay_) return PauseAction::step_back;
    return PauseAction::none;
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// A game as an asciicast (version 2) file: the 80x25 screen as the terminal game draws it,
// each change an output event at its virtual time. It watches the game's platform: the game
// shows what it has written whenever it stops to wait, and the blinking cells flip at the
// VGA's rate in between.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <memory>

#include "game/screen/screen.h"
#include "ground/platform.h"
#include "platform/files/output_file.h"
#include "platform/look/cell_look.h"

namespace zumi {

struct CastError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A piece of an event's text as it stands inside its JSON string, in a block that is copied
// whole: a copy of a fixed size is a few moves, where one of the text's own size is a call.
template <std::size_t Size>
struct CastPiece {
    std::array<char, Size> bytes{};
    std::size_t length = 0;
    std::string_view view() const { return {bytes.data(), length}; }
};

class CastWriter final : public Platform {
public:
    // Throws CastError when the file cannot be created. colour: the display kind is colour.
    CastWriter(const std::string& path, Platform& inner, bool colour);
    CastWriter(const CastWriter&) = delete;
    CastWriter& operator=(const CastWriter&) = delete;

    void attach(const Screen& screen);
    // The last picture at the end of the run, blinking cells shown, then the terminal given
    // back its cursor and colours. Returns a write that failed ("cannot write FILE: reason"),
    // or empty.
    std::string finish(Tick t);

    Tick next_due(Tick now, Tick until) const override { return inner_.next_due(now, until); }
    Tick wait(Tick now, Tick due) override;
    int take_presses(Tick t, KeyInput& keyboard) override { return inner_.take_presses(t, keyboard); }
    bool presses_exhausted() const override { return inner_.presses_exhausted(); }
    std::optional<EndReason> run_end() const override { return inner_.run_end(); }

private:
    using Cells = std::array<Cell, Screen::rows * Screen::columns>;
    // How a cell shows, as the terminal is told it: worked out once for each glyph, attribute,
    // blink phase and background rule met, since a game shows few of them.
    struct Shown {
        CellLook look;
        const CastPiece<32>* sgr;  // one of sgrs_
        CastPiece<16> text;
    };

    // The blink flips before t, on what was drawn last; then the screen as it stands at t (the
    // last picture with its blinking cells shown).
    void catch_up(Tick t, bool last);
    // Draws the cells that may look otherwise than when last drawn: those that changed, and the
    // blinking ones when the blink phase did.
    void draw(Tick t, const Cells& cells, bool blink_shown);
    const Shown& shown(const Cell& cell);
    const Shown& make_shown(const Cell& cell);
    // The blink phase at t.
    bool blink_shown(Tick t);
    // An event has been put into the pending ones, up to `end`.
    void end_event(char* end);
    void write_pending();

    OutputFile file_;
    Platform& inner_;
    const Screen* screen_ = nullptr;
    LookRules rules_;
    Cells cells_{};  // as drawn last
    std::array<const Shown*, Screen::rows * Screen::columns> on_screen_{};
    // By attribute, blink phase and background rule, then by glyph; made as they are met.
    std::array<std::unique_ptr<std::array<std::unique_ptr<Shown>, 256>>, 256 * 2 * 2> looks_;
    std::deque<CastPiece<32>> sgrs_;  // the distinct colour codes of the looks
    std::uint64_t changes_ = 0;  // the screen's count of changes when last drawn
    int blinking_ = 0;  // cells of cells_ that blink
    std::array<int, Screen::rows> blinking_in_row_{};
    Tick flip_ = 0;  // the next flip of the blink after last_, once worked out
    bool drawn_ = false;
    Tick last_ = 0;
    // The blink phase of the ticks from phase_from_ up to phase_until_.
    Tick phase_from_ = 0;
    Tick phase_until_ = 0;
    bool phase_shown_ = true;
    // The events not yet written to the file: pending_size_ bytes.
    std::unique_ptr<char[]> pending_;
    std::size_t pending_size_ = 0;
};

}  // namespace zumi

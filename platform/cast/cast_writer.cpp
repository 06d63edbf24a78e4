// SPDX-License-Identifier: MIT
#include "platform/cast/cast_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "game/screen/cp437.h"
#include "ground/hex_digits.h"
#include "platform/cast/cast_time.h"

namespace zumi {

namespace {

// Blinking counts from the start of the run, as the terminal game counts it from its own.
bool blink_shown_at(Tick t) { return cast_time::since_start(t) / blink_half % 2 == 0; }
// The first tick at which the blink phase differs from the one at t.
Tick next_flip(Tick t) {
    const auto ticks = cast_time::tick_at((cast_time::since_start(t) / blink_half + 1) * blink_half);
    return blink_shown_at(ticks) == blink_shown_at(t) ? ticks + 1 : ticks;
}

std::string sgr(const CellLook& look) {
    std::string code = "\x1b[0";
    if (look.bold) code += ";1";
    if (look.reverse) code += ";7";
    if (look.foreground >= 0)
        code += ';' + std::to_string(look.foreground < 8 ? 30 + look.foreground : 90 + look.foreground - 8);
    if (look.background >= 0)
        code += ';' + std::to_string(look.background < 8 ? 40 + look.background : 100 + look.background - 8);
    return code + 'm';
}

// Output text as it stands inside a JSON string: quotes, backslashes and control bytes
// escaped. The pieces of a picture are kept so, and a picture is made of them whole.
std::string json_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            out += c;
        } else if (byte >= 0x20) {
            out += '\\';
            out += c;
        } else {
            out += "\\u00";
            out += hex_digits[byte >> 4];
            out += hex_digits[byte & 15];
        }
    }
    return out;
}

template <std::size_t Size>
CastPiece<Size> piece_of(std::string_view text) {
    CastPiece<Size> piece;
    if (text.size() > Size) throw std::logic_error("a cast's piece of text is longer than its block");
    std::memcpy(piece.bytes.data(), text.data(), text.size());
    piece.length = text.size();
    return piece;
}
template <std::size_t Size>
char* put(char* out, const CastPiece<Size>& piece) {
    std::memcpy(out, piece.bytes.data(), Size);
    return out + piece.length;
}
char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Numbers of one or two digits, as a cell's row and column are.
char* put_small(char* out, int n) {
    if (n >= 10) *out++ = static_cast<char>('0' + n / 10);
    *out++ = static_cast<char>('0' + n % 10);
    return out;
}

// The terminal's cursor to cell `at`, escaped for the JSON string.
char* put_move(char* out, int at) {
    out = put(out, "\\u001b[");
    out = put_small(out, at / Screen::columns + 1);
    *out++ = ';';
    out = put_small(out, at % Screen::columns + 1);
    *out++ = 'H';
    return out;
}

// An output event's start and end, around its JSON string.
char* open_event(char* out, Tick t) {
    *out++ = '[';
    out = cast_time::put_seconds(out, t);
    return put(out, ", \"o\", \"");
}
char* close_event(char* out) { return put(out, "\"]\n"); }

// Four cells read as one 64-bit word, so that a row is compared in a few moves where a call of
// memcmp for each row and group cost more than the compare.
static_assert(sizeof(Cell) == 2);
std::uint64_t four_cells(const Cell* cells) {
    std::uint64_t word;
    std::memcpy(&word, cells, sizeof word);
    return word;
}
// The blink bits of four cells read so.
const std::uint64_t blink_bits = [] {
    const Cell blinking{0, blink_bit};
    const std::array<Cell, 4> cells{blinking, blinking, blinking, blinking};
    return four_cells(cells.data());
}();

// True when the n cells from a and b are the same, n a multiple of 4.
bool same_cells(const Cell* a, const Cell* b, std::size_t n) {
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < n; i += 4) differ |= four_cells(a + i) ^ four_cells(b + i);
    return differ == 0;
}

// Events are written out in pieces of about this size: fewer, larger writes. After the events
// not yet written, room is kept for the largest picture: every cell moved to, its colours and
// its text, each piece with the block it is copied in.
constexpr std::size_t write_size = 64 * 1024;
constexpr std::size_t picture_room = Screen::rows * Screen::columns * 64 + 256;

}  // namespace

CastWriter::CastWriter(const std::string& path, Platform& inner, bool colour)
    : file_(path), inner_(inner), pending_(std::make_unique<char[]>(write_size + picture_room)) {
    if (!file_.is_open()) throw CastError(file_.error());
    rules_.colours = colour ? 256 : 0;
    file_.write("{\"version\": 2, \"width\": 80, \"height\": 25, \"env\": {\"TERM\": \"xterm-256color\"}}\n");
}

void CastWriter::attach(const Screen& screen) { screen_ = &screen; }

Tick CastWriter::wait(Tick now, Tick due) {
    catch_up(now, false);
    return inner_.wait(now, due);
}

void CastWriter::catch_up(Tick t, bool last) {
    if (drawn_ && blinking_ > 0) {
        if (flip_ <= last_) flip_ = next_flip(last_);
        for (; flip_ < t; flip_ = next_flip(flip_)) draw(flip_, cells_, blink_shown_at(flip_));
    }
    draw(t, screen_->cells(), last || blink_shown(t));
}

bool CastWriter::blink_shown(Tick t) {
    // A phase holds until its flip; most waits fall inside one.
    if (t < phase_from_ || t >= phase_until_) {
        phase_from_ = t;
        phase_until_ = next_flip(t);
        phase_shown_ = blink_shown_at(t);
    }
    return phase_shown_;
}

const CastWriter::Shown& CastWriter::shown(const Cell& cell) {
    const auto& by_glyph = looks_[cell.attribute | std::size_t{rules_.blink_shown} << 8 |
                                  std::size_t{rules_.intense_backgrounds} << 9];
    if (by_glyph && (*by_glyph)[cell.glyph]) return *(*by_glyph)[cell.glyph];
    return make_shown(cell);
}

const CastWriter::Shown& CastWriter::make_shown(const Cell& cell) {
    auto& by_glyph = looks_[cell.attribute | std::size_t{rules_.blink_shown} << 8 |
                            std::size_t{rules_.intense_backgrounds} << 9];
    if (!by_glyph) by_glyph = std::make_unique<std::array<std::unique_ptr<Shown>, 256>>();
    auto& made = (*by_glyph)[cell.glyph];
    made = std::make_unique<Shown>();
    made->look = cell_look(cell, rules_);
    // Looks with the same colours share one text of them, so that a change of colours is seen
    // by comparing where their texts are.
    const auto code = piece_of<32>(json_text(sgr(made->look)));
    const auto same = [&](const CastPiece<32>& kept) { return kept.view() == code.view(); };
    const auto kept = std::find_if(sgrs_.begin(), sgrs_.end(), same);
    made->sgr = kept != sgrs_.end() ? &*kept : &sgrs_.emplace_back(code);
    made->text = piece_of<16>(json_text(made->look.picture == U' ' ? std::string(" ") : cp437_utf8(cell.glyph)));
    return *made;
}

void CastWriter::draw(Tick t, const Cells& cells, bool blink_shown) {
    last_ = t;
    const bool intense = screen_->intense_backgrounds();
    const bool every_cell = !drawn_ || intense != rules_.intense_backgrounds;
    const bool flipped = blink_shown != rules_.blink_shown;
    const bool unchanged = &cells == &cells_ || screen_->changes() == changes_;
    if (!every_cell && !(flipped && blinking_ > 0) && unchanged) return;
    if (&cells != &cells_) changes_ = screen_->changes();
    rules_.blink_shown = blink_shown;
    rules_.intense_backgrounds = intense;
    // The picture goes straight after the pending events, its own opened at its first piece.
    char* const start = pending_.get() + pending_size_;
    char* out = start;
    const auto begin = [&] {
        if (out == start) out = open_event(out, t);
    };
    // The first picture starts on a clear screen with the cursor hidden, as the game's does.
    if (!drawn_) {
        begin();
        out = put(out, json_text("\x1b[?25l\x1b[0m\x1b[2J"));
    }
    const CastPiece<32>* current_sgr = nullptr;
    int cursor = -1;  // the cell the terminal's cursor stands on, -1 when unknown
    for (int row = 0; row < Screen::rows; ++row) {
        const std::size_t first = static_cast<std::size_t>(row * Screen::columns);
        const std::size_t end = first + Screen::columns;
        const bool whole_row = every_cell || (flipped && blinking_in_row_[row] > 0);
        // A flip of the blink draws what was drawn, in other colours: only rows that blink.
        if (!whole_row && (&cells == &cells_ || same_cells(&cells[first], &cells_[first], Screen::columns)))
            continue;
        for (std::size_t i = first; i < end; ++i) {
            // A step changes a few cells of a row: the others are passed four at a time, but
            // for those that blink when the blink flips.
            if (!every_cell) {
                const std::uint64_t kept = whole_row ? blink_bits : 0;
                while (i + 4 <= end && four_cells(&cells[i]) == four_cells(&cells_[i]) &&
                       (four_cells(&cells_[i]) & kept) == 0)
                    i += 4;
                if (i == end) break;
            }
            const Cell cell = cells[i];
            const bool blinks = (cell.attribute & blink_bit) != 0;
            if (!every_cell && cell == cells_[i] && !(flipped && blinks)) continue;
            const int blink_change = int{blinks} - int{(cells_[i].attribute & blink_bit) != 0};
            blinking_ += blink_change;
            blinking_in_row_[row] += blink_change;
            cells_[i] = cell;
            const Shown& now = shown(cell);
            const Shown*& before = on_screen_[i];
            const bool same = drawn_ && (&now == before || now.look == before->look);
            before = &now;
            if (same) continue;
            begin();
            const int at = static_cast<int>(i);
            if (cursor != at) out = put_move(out, at);
            if (current_sgr != now.sgr) {
                out = put(out, *now.sgr);
                current_sgr = now.sgr;
            }
            out = put(out, now.text);
            // The last column leaves the cursor where the terminal puts it: not known here.
            cursor = (at + 1) % Screen::columns == 0 ? -1 : at + 1;
        }
    }
    drawn_ = true;
    if (out != start) end_event(close_event(out));
}

void CastWriter::end_event(char* end) {
    pending_size_ = static_cast<std::size_t>(end - pending_.get());
    if (pending_size_ >= write_size) write_pending();
}

void CastWriter::write_pending() {
    // After a failure the file takes nothing more, and nothing is kept for it.
    file_.write(std::string_view(pending_.get(), pending_size_));
    pending_size_ = 0;
}

std::string CastWriter::finish(Tick t) {
    catch_up(t, true);
    // The terminal is left as it was found: the cursor shown, the colours reset, and what
    // comes next put on the line below the picture.
    char* out = open_event(pending_.get() + pending_size_, t);
    out = put(out, json_text("\x1b[0m\x1b[?25h\x1b[" + std::to_string(Screen::rows) + ";1H\r\n"));
    end_event(close_event(out));
    write_pending();
    file_.close();
    return file_.error();
}

}  // namespace zumi

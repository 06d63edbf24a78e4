// SPDX-License-Identifier: MIT
#include "platform/cast/cast_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "game/screen/cp437.h"
#include "ground/hex_digits.h"

namespace zumi {

namespace {

// Blinking counts from the start of the run, as the terminal game counts it from its own.
std::chrono::nanoseconds since_start(Tick t) {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<long double>(t) * 1e9L / ticks_per_second));
}
bool blink_shown_at(Tick t) { return since_start(t) / blink_half % 2 == 0; }
// The first tick at which the blink phase differs from the one at t.
Tick next_flip(Tick t) {
    const auto flip = (since_start(t) / blink_half + 1) * blink_half;
    const auto ticks = static_cast<Tick>(static_cast<long double>(flip.count()) * ticks_per_second / 1e9L);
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

// The seconds of tick t to the microsecond, as printf's "%.6f" writes them: through to_chars,
// much the quicker, where the C++ library has it for doubles.
void append_seconds(std::string& line, Tick t) {
    const double seconds = static_cast<double>(t) / ticks_per_second;
    char text[32];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    line.append(text, std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 6).ptr);
#else
    std::snprintf(text, sizeof text, "%.6f", seconds);
    line += text;
#endif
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

// Numbers of one or two digits, as a cell's row and column are.
char* put_small(char* out, int n) {
    if (n >= 10) *out++ = static_cast<char>('0' + n / 10);
    *out++ = static_cast<char>('0' + n % 10);
    return out;
}

// The terminal's cursor to cell `at`, escaped for the JSON string.
void move_to(std::string& output, int at) {
    char text[16] = "\\u001b[";
    char* end = put_small(text + 7, at / Screen::columns + 1);
    *end++ = ';';
    end = put_small(end, at % Screen::columns + 1);
    *end++ = 'H';
    output.append(text, end);
}

// Four cells read as one 64-bit word, so that a row is compared in a few moves where a call of
// memcmp for each row and group cost more than the compare.
static_assert(sizeof(Cell) == 2);
std::uint64_t four_cells(const Cell* cells) {
    std::uint64_t word;
    std::memcpy(&word, cells, sizeof word);
    return word;
}
// The blink bits of four cells read so.
constexpr auto blink_bits = std::bit_cast<std::uint64_t>(std::array<Cell, 4>{
    Cell{0, blink_bit}, Cell{0, blink_bit}, Cell{0, blink_bit}, Cell{0, blink_bit}});

// True when the n cells from a and b are the same, n a multiple of 4.
bool same_cells(const Cell* a, const Cell* b, std::size_t n) {
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < n; i += 4) differ |= four_cells(a + i) ^ four_cells(b + i);
    return differ == 0;
}

// Pictures are written out in pieces of about this size: fewer, larger writes.
constexpr std::size_t write_size = 64 * 1024;

}  // namespace

CastWriter::CastWriter(const std::string& path, Platform& inner, bool colour)
    : file_(path), inner_(inner) {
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
    auto& by_glyph = looks_[cell.attribute | std::size_t{rules_.blink_shown} << 8 |
                            std::size_t{rules_.intense_backgrounds} << 9];
    if (!by_glyph) by_glyph = std::make_unique<std::array<std::unique_ptr<Shown>, 256>>();
    auto& made = (*by_glyph)[cell.glyph];
    if (!made) {
        made = std::make_unique<Shown>();
        made->look = cell_look(cell, rules_);
        // Looks with the same colours share one text of them, so that a change of colours is
        // seen by comparing where their texts are.
        const std::string code = json_text(sgr(made->look));
        auto kept = std::find(sgrs_.begin(), sgrs_.end(), code);
        made->sgr = kept != sgrs_.end() ? &*kept : &sgrs_.emplace_back(code);
        made->text = json_text(made->look.picture == U' ' ? std::string(" ") : cp437_utf8(cell.glyph));
    }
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
    // The picture goes straight into the pending output, its event opened at its first piece.
    bool begun = false;
    const auto begin = [&] {
        if (!begun) open_event(t);
        begun = true;
    };
    // The first picture starts on a clear screen with the cursor hidden, as the game's does.
    if (!drawn_) {
        begin();
        pending_ += json_text("\x1b[?25l\x1b[0m\x1b[2J");
    }
    const std::string* current_sgr = nullptr;
    int cursor = -1;  // the cell the terminal's cursor stands on, -1 when unknown
    for (int row = 0; row < Screen::rows; ++row) {
        const std::size_t first = static_cast<std::size_t>(row * Screen::columns);
        const std::size_t end = first + Screen::columns;
        const bool whole_row = every_cell || (flipped && blinking_in_row_[row] > 0);
        if (!whole_row && same_cells(&cells[first], &cells_[first], Screen::columns)) continue;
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
            if (cursor != at) move_to(pending_, at);
            if (current_sgr != now.sgr) {
                pending_ += *now.sgr;
                current_sgr = now.sgr;
            }
            pending_ += now.text;
            // The last column leaves the cursor where the terminal puts it: not known here.
            cursor = (at + 1) % Screen::columns == 0 ? -1 : at + 1;
        }
    }
    drawn_ = true;
    if (begun) close_event();
}

void CastWriter::open_event(Tick t) {
    pending_ += '[';
    append_seconds(pending_, t);
    pending_ += ", \"o\", \"";
}

void CastWriter::close_event() {
    pending_ += "\"]\n";
    if (pending_.size() >= write_size) write_pending();
}

void CastWriter::write_pending() {
    // After a failure the file takes nothing more, and nothing is kept for it.
    file_.write(pending_);
    pending_.clear();
}

std::string CastWriter::finish(Tick t) {
    catch_up(t, true);
    // The terminal is left as it was found: the cursor shown, the colours reset, and what
    // comes next put on the line below the picture.
    open_event(t);
    pending_ += json_text("\x1b[0m\x1b[?25h\x1b[" + std::to_string(Screen::rows) + ";1H\r\n");
    close_event();
    write_pending();
    file_.close();
    return file_.error();
}

}  // namespace zumi

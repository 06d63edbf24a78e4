// SPDX-License-Identifier: MIT
#include "platform/cast/cast_writer.h"

#include <cerrno>
#include <cstring>

#include "game/screen/cp437.h"
#include "ground/quoted.h"

namespace zumi {

namespace {

constexpr std::size_t cell_count = Screen::rows * Screen::columns;

std::array<Cell, cell_count> cells_of(const Screen& screen) {
    std::array<Cell, cell_count> cells;
    for (int r = 1; r <= Screen::rows; ++r)
        for (int c = 1; c <= Screen::columns; ++c)
            cells[static_cast<std::size_t>((r - 1) * Screen::columns + c - 1)] = screen.cell(r, c);
    return cells;
}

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

// A JSON string of an output text: quotes, backslashes and control bytes escaped.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

}  // namespace

CastWriter::CastWriter(const std::string& path, Platform& inner, bool colour)
    : path_(path), file_(std::fopen(path.c_str(), "w")), inner_(inner) {
    if (!file_) throw CastError("cannot create " + escaped(path) + ": " + std::strerror(errno));
    rules_.colours = colour ? 256 : 0;
    std::fputs("{\"version\": 2, \"width\": 80, \"height\": 25, \"env\": {\"TERM\": \"xterm-256color\"}}\n", file_);
}

CastWriter::~CastWriter() {
    if (file_) std::fclose(file_);
}

void CastWriter::attach(const Screen& screen) { screen_ = &screen; }

Tick CastWriter::wait(Tick now, Tick due) {
    catch_up(now, false);
    return inner_.wait(now, due);
}

bool CastWriter::blinking() const {
    for (const Cell& cell : cells_)
        if ((cell.attribute & 128) != 0) return true;
    return false;
}

void CastWriter::catch_up(Tick t, bool last) {
    if (drawn_ && blinking())
        for (Tick flip = next_flip(last_); flip < t; flip = next_flip(flip)) draw(flip, cells_, blink_shown_at(flip));
    draw(t, cells_of(*screen_), last || blink_shown_at(t));
}

void CastWriter::draw(Tick t, const std::array<Cell, cell_count>& cells, bool blink_shown) {
    rules_.blink_shown = blink_shown;
    rules_.intense_backgrounds = screen_->intense_backgrounds();
    // The first picture starts on a clear screen with the cursor hidden, as the game's does.
    std::string output = drawn_ ? "" : "\x1b[?25l\x1b[0m\x1b[2J";
    std::string current_sgr;
    int cursor = -1;  // the cell the terminal's cursor stands on, -1 when unknown
    for (std::size_t i = 0; i < cell_count; ++i) {
        const CellLook look = cell_look(cells[i], rules_);
        if (drawn_ && look == shown_[i]) continue;
        shown_[i] = look;
        const int at = static_cast<int>(i);
        if (cursor != at) {
            output += "\x1b[" + std::to_string(at / Screen::columns + 1) + ';' +
                      std::to_string(at % Screen::columns + 1) + 'H';
        }
        if (const std::string code = sgr(look); code != current_sgr) {
            output += code;
            current_sgr = code;
        }
        output += look.picture == U' ' ? std::string(" ") : cp437_utf8(cells[i].glyph);
        // The last column leaves the cursor where the terminal puts it: not known here.
        cursor = (at + 1) % Screen::columns == 0 ? -1 : at + 1;
    }
    cells_ = cells;
    drawn_ = true;
    last_ = t;
    if (!output.empty()) event(t, output);
}

void CastWriter::event(Tick t, const std::string& output) {
    if (!error_.empty()) return;
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", static_cast<double>(t) / ticks_per_second);
    const std::string line = std::string("[") + time + ", \"o\", " + json_string(output) + "]\n";
    if (std::fputs(line.c_str(), file_) < 0) error_ = "cannot write " + path_ + ": " + std::strerror(errno);
}

std::string CastWriter::finish(Tick t) {
    catch_up(t, true);
    if (std::fclose(file_) != 0 && error_.empty()) error_ = "cannot write " + path_ + ": " + std::strerror(errno);
    file_ = nullptr;
    return error_;
}

}  // namespace zumi

// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_keys.h"

#include <curses.h>

#include <string>

namespace zumi {

namespace {

// Long enough for a sequence to arrive whole over a slow link, short enough that a lone Esc
// is not felt as a hang.
constexpr int escape_delay_ms = 25;

// The numeric pad's 8, 4, 6 and 2 in application keypad mode, in codes of our own above
// ncurses' key codes.
constexpr int pad_code = KEY_MAX + 1;
constexpr Key pad_keys[4] = {{'8', keys::up.scan}, {'4', keys::left.scan}, {'6', keys::right.scan},
                             {'2', keys::down.scan}};

// The focus reports of a terminal in xterm's focus mode, and the Pause key in the form of the
// terminals that send it (CSI u), in codes of ours too.
constexpr int focus_in_code = pad_code + 4;
constexpr int focus_out_code = pad_code + 5;
constexpr int pause_code = pad_code + 6;

constexpr char ctrl_c = 3;
constexpr char ctrl_z = 26;
constexpr char ctrl_backslash = 28;

// The terminal's description names one form of each key; terminals send others as well, by
// mode or by modifier. ncurses learns them all here.
void teach_sequences() {
    const std::string esc = "\033";
    static constexpr struct {
        char final;
        int code;
    } arrows[] = {{'A', KEY_UP}, {'B', KEY_DOWN}, {'C', KEY_RIGHT}, {'D', KEY_LEFT}};
    for (const auto& a : arrows) {
        define_key((esc + '[' + a.final).c_str(), a.code);  // normal cursor mode
        define_key((esc + 'O' + a.final).c_str(), a.code);  // application cursor mode
        for (int modifiers = 2; modifiers <= 8; ++modifiers)  // Shift, Alt, Ctrl and their mixes
            define_key((esc + "[1;" + std::to_string(modifiers) + a.final).c_str(), a.code);
    }
    static constexpr const char* function_keys[][3] = {
        {"OP", "[11~", "[[A"}, {"OQ", "[12~", "[[B"}, {"OR", "[13~", "[[C"}, {"OS", "[14~", "[[D"},
        {"[15~", "[[E", nullptr}, {"[17~", nullptr, nullptr}, {"[18~", nullptr, nullptr},
        {"[19~", nullptr, nullptr}, {"[20~", nullptr, nullptr}, {"[21~", nullptr, nullptr},
    };
    for (int n = 1; n <= 10; ++n)
        for (const char* tail : function_keys[n - 1])
            if (tail != nullptr) define_key((esc + tail).c_str(), KEY_F(n));
    static constexpr char pad_finals[4] = {'x', 't', 'v', 'r'};
    for (int i = 0; i < 4; ++i) define_key((esc + 'O' + pad_finals[i]).c_str(), pad_code + i);
    define_key((esc + "[I").c_str(), focus_in_code);
    define_key((esc + "[O").c_str(), focus_out_code);
    define_key((esc + "[57362u").c_str(), pause_code);
}

std::optional<TypedKey> typed_key(int status, int code) {
    const auto press = [](const Key& key) { return std::optional<TypedKey>(TypedKey{key}); };
    const auto command = [](Command c) { return std::optional<TypedKey>(TypedKey{Key{}, c}); };
    if (status == KEY_CODE_YES) {
        switch (code) {
            case KEY_UP:
            case KEY_SR: return press(keys::up);
            case KEY_DOWN:
            case KEY_SF: return press(keys::down);
            case KEY_LEFT:
            case KEY_SLEFT: return press(keys::left);
            case KEY_RIGHT:
            case KEY_SRIGHT: return press(keys::right);
            case KEY_ENTER: return press(keys::enter);
            case KEY_BREAK:
            case pause_code: return command(Command::pause);
            case focus_out_code: return command(Command::focus_lost);
            default: break;
        }
        if (code >= KEY_F(1) && code <= KEY_F(10)) return press(keys::function(code - KEY_F0));
        if (code >= pad_code && code < pad_code + 4) return press(pad_keys[code - pad_code]);
        return std::nullopt;
    }
    switch (code) {
        case ctrl_c: return press(keys::brk);
        case ctrl_backslash: return command(Command::quit);
        case ctrl_z: return command(Command::suspend);
        case 'p':
        case 'P': return command(Command::pause);
        case '\r':
        case '\n': return press(keys::enter);
        case 27: return press(keys::esc);
        case ' ': return press(keys::space);
        default: break;
    }
    if (code >= 33 && code <= 126) return press(keys::printable(static_cast<char>(code)));
    return std::nullopt;
}

}  // namespace

TerminalKeys::TerminalKeys() {
    keypad(stdscr, TRUE);
    set_escdelay(escape_delay_ms);
    teach_sequences();
}

std::optional<TypedKey> TerminalKeys::next() {
    for (;;) {
        wint_t code = 0;
        const int status = wget_wch(stdscr, &code);
        if (status == ERR) return std::nullopt;
        if (auto key = typed_key(status, static_cast<int>(code))) return key;
    }
}

}  // namespace zumi

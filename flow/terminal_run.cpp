#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>

#include "flow/flow.h"
#include "flow/game.h"
#include "flow/runs.h"
#include "flow/terminal_platform.h"
#include "input/terminal_keys.h"
#include "screen/cp437.h"
#include "screen/terminal_display.h"
#include "screen/terminal_session.h"
#include "sound/speaker_devices.h"

namespace zumi {

namespace {

struct Ending {
    int status = 0;
    std::string last_words;  // for standard output, once the terminal is back
    std::string complaint;   // for standard error
};

bool no_color_asked() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

// The local time of day in hundredths of a second.
std::int64_t hundredths_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::int64_t in_day = (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
    return in_day * 100 + ms % 1000 / 10;
}

// What the screen said last, to stay above the prompt: the message of an error end, else the
// rows that hold text (the farewell).
std::string last_words(const Screen& screen, EndReason why) {
    if (const std::string_view message = end_message(why); !message.empty()) return std::string(message) + '\n';
    std::string words;
    for (int r = 1; r <= Screen::rows; ++r) {
        std::string row;
        for (int c = 1; c <= Screen::columns; ++c) row += cp437_utf8(screen.cell_glyph(r, c));
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) words += row + '\n';
    }
    return words;
}

Ending play(const Options& options, RealClock& ticks, Speaker& speaker) {
    TerminalSession session;
    TerminalKeys keys;
    const bool mono = options.mono.value_or(session.colours() == 0 || no_color_asked());
    TerminalDisplay display(session, !mono);
    TerminalPlatform platform(session, display, keys, ticks);
    Events no_listener;
    Game game(platform, no_listener, speaker, mono ? mono_display : colour_display, no_limit, hundredths_now());
    ticks.resume();
    platform.attach(game.screen);
    const EndReason why = run_program(game);
    return Ending{exit_status(why), last_words(game.screen, why), {}};
}

}  // namespace

int run_terminal(const Options& options) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::cerr << "zumidox: the game plays in a terminal, and standard input or output is not one;\n"
                     "for a run without a terminal, use --headless --script FILE\n";
        return 2;
    }
    std::setlocale(LC_ALL, "");
    if (const std::string_view codeset = nl_langinfo(CODESET); codeset != "UTF-8") {
        std::cerr << "zumidox: the game draws its pictures in UTF-8, but the locale's character set is "
                  << codeset << ";\nchoose a UTF-8 locale, for example LANG=C.UTF-8\n";
        return 2;
    }
    // Sound first: a WAV file that cannot be made is told on a terminal still in its normal state.
    // The game's time begins when the game does, not while the devices open.
    RealClock ticks;
    ticks.pause();
    std::unique_ptr<Speakers> speakers;
    try {
        speakers = open_speakers(SpeakerSetup{!options.mute, options.volume, options.wav, &ticks});
    } catch (const SpeakerError& e) {
        std::cerr << "zumidox: " << e.what() << '\n';
        return 2;
    }

    Ending ending;
    try {
        ending = play(options, ticks, speakers->speaker());
    } catch (const TerminalError& e) {
        ending = Ending{2, {}, e.what()};
    } catch (const StopRequest& stop) {
        ending = Ending{128 + stop.signal, {}, {}};
    } catch (const std::exception& e) {
        ending = Ending{1, {}, std::string("internal failure: ") + e.what()};
    } catch (...) {
        ending = Ending{1, {}, "internal failure"};
    }
    // The session is closed by now: the terminal is back in its normal state.
    std::cout << ending.last_words << std::flush;
    if (!ending.complaint.empty()) std::cerr << "zumidox: " << ending.complaint << '\n';
    if (const std::string reason = speakers->silence_reason(); !reason.empty())
        std::cerr << "zumidox: " << reason << '\n';
    return ending.status;
}

}  // namespace zumi

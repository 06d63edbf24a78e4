// SPDX-License-Identifier: MIT
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/flow/flow.h"
#include "game/state/game.h"
#include "ground/program_end.h"
#include "ground/quoted.h"
#include "platform/files/run_files.h"
#include "platform/records/followed_record.h"
#include "platform/records/press_schedule.h"
#include "game/events/listeners.h"
#include "platform/records/recorder.h"
#include "platform/records/replay_end.h"
#include "platform/records/replay_snapshots.h"
#include "platform/history/history.h"
#include "platform/records/summary.h"
#include "platform/live/time_of_day.h"
#include "program/runs.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminal_keys.h"
#include "game/screen/cp437.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_type.h"
#include "platform/sound/speaker_devices.h"

namespace zumi {

namespace {

struct Ending {
    int status = 0;
    std::string last_words;  // for standard output, once the terminal is back
    std::string complaint;   // for standard error
    bool started = true;     // the game took the terminal over
    std::optional<Tick> end = std::nullopt;  // the game's last tick, when it came to its end
};

// The variable that names the locale of the character set, as the C library looks for it,
// or null when none is set.
const char* locale_variable() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return name;
    return nullptr;
}

bool names_utf8(std::string_view locale) {
    std::string folded;
    for (const char c : locale)
        if (c != '-') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded.find(".utf8") != std::string::npos;
}

// Takes the locale the environment names, for the character set at least. Returns why the
// game cannot draw in it, or empty.
std::string take_locale() {
    const char* variable = locale_variable();
    // With no locale chosen at all (a fresh machine's shell), UTF-8 is the likely truth.
    if (variable == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
    // A category the game does not use (messages, say) may name a locale that is missing.
    else if (std::setlocale(LC_ALL, "") == nullptr && std::setlocale(LC_CTYPE, "") == nullptr) {
        const std::string name = std::getenv(variable);
        if (names_utf8(name))
            return "the locale " + escaped(name) + " (" + variable + ") is not installed;\ntry " + variable +
                   "=C.UTF-8, which every system has";
    }
    if (const std::string_view codeset = nl_langinfo(CODESET); codeset != "UTF-8")
        return "the locale's character set is " + std::string(codeset) +
               ", not UTF-8;\nchoose a UTF-8 locale, for example LANG=C.UTF-8";
    return {};
}

bool no_color_asked() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

// What the screen said last, to stay above the prompt: the message of an error end, else the
// rows that hold text (the farewell), in the colours they had where the display has colours.
std::string last_words(const Screen& screen, EndReason why, const TerminalDisplay& display) {
    if (const std::string_view message = end_message(why); !message.empty())
        return display.in_colour(message, screen.attribute()) + '\n';
    std::string words;
    for (int r = 1; r <= Screen::rows; ++r) {
        const std::string glyphs = screen.row_glyphs(r);
        const std::size_t first = glyphs.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const std::string text = glyphs.substr(0, glyphs.find_last_not_of(' ') + 1);
        words += display.in_colour(cp437_to_utf8(text), screen.cell(r, static_cast<int>(first) + 1).attribute) + '\n';
    }
    return words;
}

// How a replay ends, told where the player looks: the end of the record on the screen left
// behind, a record that parts from its game on standard error.
Ending replay_ending(const std::string& path, const ScriptPlayback& record, const Screen& screen, EndReason why,
                     const TerminalDisplay& display) {
    const ReplayEnd end = replay_end(path, why, record.desync_step());
    if (end.parted) return Ending{end.status, {}, end.message};
    if (!end.message.empty()) return Ending{end.status, "zumidox: " + end.message + '\n', {}};
    return Ending{end.status, last_words(screen, why, display), {}};
}

// A game in the terminal: a new one, recorded by each of `recorders`, or the recorded game of
// `replay`, with its display kind, its start time and its presses.
Ending play(const Options& options, const Script* replay, FollowedRecord* followed,
            const std::vector<Recorder*>& recorders, RealClock& ticks, Speakers& speakers, GameSummary& session_games) {
    TerminalSession session(options.focus_pause);
    TerminalKeys keys;
    const bool mono = replay != nullptr ? replay->display == Display::mono
                                        : options.mono.value_or(session.colours() == 0 || no_color_asked());
    const Display kind = mono ? Display::mono : Display::colour;
    const std::int64_t start = replay != nullptr ? replay->start_hundredths : hundredths_now();
    TerminalDisplay display(session, !mono, options.no_blink);
    ReplayViewer viewer(options.replay_speed);
    std::optional<ScriptPlayback> record;
    std::optional<ReplaySnapshots> snapshots;
    if (replay != nullptr) {
        record.emplace(followed != nullptr ? followed->script() : *replay, true);
        snapshots.emplace(*record);
    }
    // A replay that jumps back (or on past a snapshot) goes on from a snapshot in a new game,
    // on the same terminal.
    for (bool first = true;; first = false) {
        TerminalPlatform platform(session, display, keys, ticks, speakers, record ? &*record : nullptr,
                                  record ? &viewer : nullptr, snapshots ? &*snapshots : nullptr, options.focus_pause);
        if (followed != nullptr && !followed->finished()) {
            record->follow(true);
            platform.follow(*followed);
            // What the record holds already is played at once, up to where the game is.
            if (first) viewer.land_at(std::numeric_limits<Tick>::max());
        }
        GameTally tally(session_games);
        Listeners listeners{&tally, &platform};
        for (Recorder* recorder : recorders) listeners.add(*recorder);
        Events& listener = snapshots ? snapshots->listener() : listeners;
        Game game(platform, listener, speakers.speaker(), kind, replay != nullptr ? replay->limit : no_limit,
                  start);
        for (Recorder* recorder : recorders) recorder->attach(game, kind, start);
        if (first) ticks.resume();
        platform.attach(game.screen);
        EndReason why;
        try {
            why = !snapshots ? run_program(game)
                  : first    ? snapshots->play(game, std::nullopt)
                             : snapshots->play(game, viewer.landing(), viewer.back_to());
        } catch (const ReplayJump&) {
            speakers.speaker().stop(0);  // what the game ahead had queued is not heard
            continue;
        }
        Ending ending = record ? replay_ending(options.replay, *record, game.screen, why, display)
                               : Ending{exit_status(why), last_words(game.screen, why, display), {}};
        ending.end = game.timeline.now();
        return ending;
    }
}

}  // namespace

int run_terminal(const Options& options) {
    std::optional<Script> replay;
    std::optional<FollowedRecord> followed;
    if (!options.replay.empty()) {
        try {
            if (!options.watch.empty()) replay = followed.emplace(options.replay).script();
            else replay = load_record(options.replay);
        } catch (const ScriptError& e) {
            return refuse_start(e.what());
        }
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return refuse_start("the game plays in a terminal, and standard input or output is not one;\n"
                            "for a run without a terminal, use --headless --script FILE");
    }
    if (const std::string refusal = take_locale(); !refusal.empty()) {
        return refuse_start(refusal);
    }
    if (const char* term = std::getenv("TERM"); term == nullptr || *term == '\0') {
        return refuse_start("TERM is not set; it names the terminal's type, xterm-256color for one");
    }
    // Every check that can refuse the start comes before a file is written.
    RunFiles files;
    try {
        check_terminal_type();
        if (replay) files.input("--replay", options.replay);
        keep_out_of_history(files);
        if (!options.wav.empty()) files.output("--wav", options.wav);
        if (!options.record.empty()) files.output("--record", options.record);
    } catch (const TerminalError& e) {
        return refuse_start(e.what());
    } catch (const RunFileError& e) {
        return refuse_start(e.message);
    }
    files.begin();
    // Sound first: a WAV file that cannot be made is told on a terminal still in its normal state.
    // The game's time begins when the game does, not while the devices open.
    RealClock ticks;
    ticks.pause();
    std::unique_ptr<Speakers> speakers;
    try {
        speakers = open_speakers(SpeakerSetup{!options.mute, options.volume, options.wav, &ticks});
    } catch (const SpeakerError& e) {
        return refuse_start(e.what());
    }
    std::optional<Recorder> recorder;
    // A record that fails during the game is told at once where that can be seen: not on the
    // game's terminal, which keeps stderr quiet while it plays.
    const bool told_at_once = !isatty(STDERR_FILENO);
    if (!options.record.empty()) {
        try {
            recorder.emplace(options.record);
        } catch (const RecordError& e) {
            return refuse_start(e.what());
        }
        if (told_at_once)
            recorder->on_failure([](const std::string& error) { std::cerr << "zumidox: " << error << std::endl; });
    }

    KeptGame kept(replay || options.no_history ? std::nullopt : History::folder_from_environment());
    std::vector<Recorder*> recorders;
    for (Recorder* r : {recorder ? &*recorder : nullptr, kept.recorder()})
        if (r != nullptr) recorders.push_back(r);

    Ending ending;
    GameSummary session_games;  // of the games played here, not of a replay's
    try {
        ending = play(options, replay ? &*replay : nullptr, followed ? &*followed : nullptr, recorders, ticks, *speakers,
                      session_games);
    } catch (const TerminalError& e) {
        ending = Ending{2, {}, e.what(), false};
    } catch (const ScriptError& e) {
        ending = Ending{2, {}, e.what()};  // the record changed while it played
    } catch (const StopRequest& stop) {
        ending = Ending{128 + stop.signal, {}, {}};
    } catch (const ReplayStopped&) {
        ending = Ending{0, {}, {}};
    } catch (const QuitAtPause&) {
        ending = Ending{0, "zumidox: quit at the pause\n", {}};
    } catch (const std::exception& e) {
        ending = Ending{1, {}, std::string("internal failure: ") + e.what()};
    } catch (...) {
        ending = Ending{1, {}, "internal failure"};
    }
    // The session is closed by now: the terminal is back in its normal state.
    std::cout << ending.last_words;
    if (session_games.games > 0)
        std::cout << games_in_words(session_games) << ": " << dots_in_words(session_games) << '\n';
    std::cout << std::flush;
    if (!ending.complaint.empty()) std::cerr << "zumidox: " << ending.complaint << '\n';
    // Where the game could not start, that is the news; no word on the sound then.
    if (const std::string reason = speakers->silence_reason(); !reason.empty() && ending.started)
        std::cerr << "zumidox: " << reason << "\nzumidox: the game played without sound; --mute skips the device\n";
    if (const std::string cut = replay ? cut_notice(options.replay, *replay) : std::string(); !cut.empty())
        std::cerr << "zumidox: " << cut << '\n';
    if (const std::string why = kept.finish(); !why.empty()) std::cerr << "zumidox: " << why << '\n';
    // A file that could not be written is a failure, whatever the game's end. A game stopped
    // at once (Ctrl-\, a signal, a quit at the pause) ends where the clock stands.
    const std::string record_failure = recorder ? recorder->error() : std::string();
    if (!record_failure.empty() && !told_at_once) std::cerr << "zumidox: " << record_failure << '\n';
    const std::string wav_failure = speakers->finish(ending.end.value_or(ticks.tick_now()));
    if (!wav_failure.empty()) std::cerr << "zumidox: " << wav_failure << '\n';
    if (!record_failure.empty() || !wav_failure.empty()) ending.status = 1;
    return ending.status;
}

}  // namespace zumi

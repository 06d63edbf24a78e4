// SPDX-License-Identifier: MIT
// The game of the web page: what the page's script calls. One game at a time plays; once it
// has ended, its last screen and the tail of its sound stay until the next one starts.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "game/flow/flow.h"
#include "game/state/game.h"
#include "game/input/keys.h"
#include "game/screen/cp437.h"
#include "ground/program_end.h"
#include "ground/speaker.h"
#include "platform/records/press_schedule.h"
#include "platform/records/recorder.h"
#include "platform/records/replay_end.h"
#include "platform/records/replay_snapshots.h"
#include "platform/records/script.h"
#include "platform/view/replay_viewer.h"
#include "platform/sound/square_synth.h"
#include "platform/live/time_of_day.h"
#include "platform/look/cell_look.h"
#include "platform/web/web_platform.h"

namespace zumi {

namespace {

// Where the game being played is recorded, for the page to offer as a download.
constexpr const char* record_path = "/zumidox.record";
// Hands a call of the game's speaker to the page, which passes it to the sound device's
// worklet (sound_worklet.js), where the live speaker renders it.
EM_JS(void, hand_to_page, (const char* kind, double a, double b, double c), {
    Module['zumidoxSound'](UTF8ToString(kind), a, b, c);
});

class PageSpeaker final : public Speaker, public ViewedSound {
public:
    void play(Tick start, std::uint16_t units, std::uint16_t hz) override {
        hand_to_page("play", static_cast<double>(start), units, hz);
    }
    void stop(Tick at) override { hand_to_page("stop", static_cast<double>(at), 0, 0); }
    void set_speed(Tick at, double speed) override { hand_to_page("speed", static_cast<double>(at), speed, 0); }
    void leave() override { hand_to_page("leave", 0, 0, 0); }
    void land(Tick at) override { hand_to_page("land", static_cast<double>(at), 0, 0); }
    void hush(bool silent) override { hand_to_page("hush", silent ? 1 : 0, 0, 0); }
};

// One cell as the page draws it: the picture, the colours in the terminal's order (-1 on a
// monochrome display) and the flags below.
struct PageLook {
    std::uint32_t picture;
    std::int8_t foreground;
    std::int8_t background;
    std::uint8_t flags;
    std::uint8_t unused = 0;
};
constexpr std::uint8_t look_bold = 1, look_reverse = 2, look_underline = 4;

// A replay's record and its snapshots, kept over its runs (a jump goes on from a snapshot in
// a new game).
struct WebReplay {
    explicit WebReplay(const Script& replay) : record(replay, true), snapshots(record) {}
    ScriptPlayback record;
    ReplaySnapshots snapshots;
};

struct WebGame {
    // viewer: how a replay is watched, kept over its runs.
    WebGame(WebReplay* replay, ReplayViewer* viewer)
        : record(replay != nullptr ? &replay->record : nullptr),
          platform(ticks, record, viewer, replay != nullptr ? &replay->snapshots : nullptr, speaker) {}

    RealClock ticks;
    ScriptPlayback* const record;
    PageSpeaker speaker;
    WebPlatform platform;
    std::optional<Recorder> recorder;
    bool mono = false;
    bool running = true;
};

std::unique_ptr<WebGame> web_game;
std::optional<ReplayViewer> viewer;
std::unique_ptr<WebReplay> web_replay;
std::unique_ptr<Game> game;

// How a replay ends: its status, and what is told of it on the page's console.
int replay_status(const std::string& path, const ScriptPlayback& record, EndReason why) {
    const ReplayEnd end = replay_end(path, why, record.desync_step());
    if (!end.message.empty()) std::cerr << "zumidox: " << end.message << '\n';
    return end.status;
}

}  // namespace

}  // namespace zumi

using namespace zumi;

extern "C" {

// Plays a game to its end: a new one (mono: on a monochrome display), recorded, or the record
// at replay_path (a file of the page's). Returns the exit status the program would give.
EMSCRIPTEN_KEEPALIVE int zumidox_play(int mono, const char* replay_path) {
    std::optional<Script> replay;
    if (*replay_path != '\0') {
        try {
            // Held whole: the page may put another record at the same name while this one plays.
            replay = load_record(replay_path, Reading::whole);
        } catch (const ScriptError& e) {
            return refuse_start(e.what());
        }
        if (const std::string cut = cut_notice(replay_path, *replay); !cut.empty()) std::cerr << "zumidox: " << cut << '\n';
    }
    viewer.reset();
    game.reset();
    web_game.reset();
    web_replay.reset();
    if (replay) {
        viewer.emplace(1);
        web_replay = std::make_unique<WebReplay>(*replay);
    }
    for (bool first = true;; first = false) {
        game.reset();
        web_game = std::make_unique<WebGame>(web_replay.get(), viewer ? &*viewer : nullptr);
        WebGame& w = *web_game;
        w.ticks.pause();
        const Display display = replay ? replay->display : mono != 0 ? Display::mono : Display::colour;
        const std::int64_t start = replay ? replay->start_hundredths : hundredths_now();
        w.mono = display == Display::mono;
        if (!replay) {
            try {
                w.recorder.emplace(record_path);
            } catch (const RecordError& e) {
                w.running = false;
                return refuse_start(e.what());
            }
        }
        Events& listener = web_replay ? web_replay->snapshots.listener() : *w.recorder;
        game = std::make_unique<Game>(w.platform, listener, w.speaker, display, replay ? replay->limit : no_limit, start);
        if (w.recorder) w.recorder->attach(*game, display, start);
        w.ticks.resume();
        int status = 0;
        try {
            const EndReason why = !web_replay ? run_program(*game)
                                  : first     ? web_replay->snapshots.play(*game, std::nullopt)
                                              : web_replay->snapshots.play(*game, viewer->landing(), viewer->back_to());
            status = w.record ? replay_status(replay_path, *w.record, why) : exit_status(why);
        } catch (const PageLeft& left) {
            status = left.status;
        } catch (const ReplayJump&) {
            w.speaker.stop(0);  // what the game ahead had queued is not heard
            continue;
        }
        w.running = false;
        return status;
    }
}

// Where the page writes the name of a key for zumidox_press.
EMSCRIPTEN_KEEPALIVE char* zumidox_key_name() {
    static char name[16];
    return name;
}

// The key named in zumidox_key_name as a script names it ("up", "pad2", "f10", "y", "break");
// 0 when the name is none.
EMSCRIPTEN_KEEPALIVE int zumidox_press() {
    const std::optional<Key> key = key_from_name(zumidox_key_name());
    if (!key) return 0;
    if (web_game && web_game->running) web_game->platform.type(*key);
    return 1;
}

// The game being played ends at once (the page starts another).
EMSCRIPTEN_KEEPALIVE void zumidox_leave() {
    if (web_game && web_game->running) web_game->platform.leave(0);
}

// Where a replay stands and at what speed ("0:15  x2"), or "" for a game played.
EMSCRIPTEN_KEEPALIVE const char* zumidox_replay_position() {
    static std::string text;
    text = viewer && web_game ? viewer->position(web_game->ticks.tick_now()) : "";
    return text.c_str();
}

// How fast the game's clock goes against the wall clock's (0 while it stands still).
EMSCRIPTEN_KEEPALIVE double zumidox_rate() {
    return viewer ? viewer->rate() : 1;
}

// The game's clock, in ticks.
EMSCRIPTEN_KEEPALIVE double zumidox_tick() {
    return web_game ? static_cast<double>(web_game->ticks.tick_now()) : 0;
}

EMSCRIPTEN_KEEPALIVE void zumidox_pause(int paused) {
    if (web_game && web_game->running) web_game->platform.set_paused(paused != 0);
}

// The 25 by 80 looks of the screen, row by row, with the blinking cells in their shown or
// hidden half, or (steady) still and underlined; none before the first game.
EMSCRIPTEN_KEEPALIVE const PageLook* zumidox_looks(int blink_shown, int steady) {
    static std::array<PageLook, Screen::rows * Screen::columns> looks{};
    if (!game) return nullptr;
    const Screen& screen = game->screen;
    const LookRules rules{web_game->mono ? 0 : 16, blink_shown != 0, screen.intense_backgrounds(), steady != 0};
    for (int r = 1; r <= Screen::rows; ++r) {
        for (int c = 1; c <= Screen::columns; ++c) {
            const Cell& cell = screen.cell(r, c);
            const CellLook look = cell_look(cell, rules);
            looks[static_cast<std::size_t>((r - 1) * Screen::columns + c - 1)] = PageLook{
                static_cast<std::uint32_t>(look.picture), static_cast<std::int8_t>(look.foreground),
                static_cast<std::int8_t>(look.background),
                static_cast<std::uint8_t>((look.bold ? look_bold : 0) | (look.reverse ? look_reverse : 0) |
                                          (look.underline ? look_underline : 0))};
        }
    }
    return looks.data();
}

// The screen's text, a line a row (for tests).
EMSCRIPTEN_KEEPALIVE const char* zumidox_screen_text() {
    static std::string text;
    text.clear();
    if (!game) return "";
    for (int r = 1; r <= Screen::rows; ++r) text += cp437_to_utf8(game->screen.row_glyphs(r)) + '\n';
    return text.c_str();
}

// The page's loudness at a volume of 0..100, against full loudness: the scale of --volume.
EMSCRIPTEN_KEEPALIVE double zumidox_gain(int volume) {
    return static_cast<double>(square_amplitude(volume) / square_amplitude(100));
}

// Where the page writes the name of a record for zumidox_record_fault.
EMSCRIPTEN_KEEPALIVE char* zumidox_record_name() {
    static char name[1024];
    return name;
}

// Why the record named in zumidox_record_name cannot be replayed, or "" when it can: a record
// is looked at before the game that runs is left for it.
EMSCRIPTEN_KEEPALIVE const char* zumidox_record_fault() {
    static std::string fault;
    fault.clear();
    try {
        load_script(zumidox_record_name());
    } catch (const ScriptError& e) {
        fault = e.what();
    }
    return fault.c_str();
}

}  // extern "C"

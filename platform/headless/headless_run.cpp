// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <utility>

#include "game/flow/flow.h"
#include "game/state/game.h"
#include "ground/program_end.h"
#include "platform/cast/cast_writer.h"
#include "platform/files/run_files.h"
#include "platform/headless/headless.h"
#include "platform/history/history.h"
#include "platform/records/replay_end.h"
#include "platform/sound/wav_writer.h"
#include "program/runs.h"

namespace zumi {

namespace {

// The trace's way to standard output, through a buffer. A write that fails is kept, and
// what follows goes nowhere.
class TraceSink final : public TraceBuffer {
public:
    TraceSink() { setp(buffer_, buffer_ + sizeof buffer_); }
    // The error of the first write that failed, or 0.
    int failure() const { return failure_; }

private:
    int_type overflow(int_type c) override {
        drain();
        if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    int sync() override {
        drain();
        return failure_ == 0 ? 0 : -1;
    }
    void drain() {
        fill_blanks();
        for (const char* p = pbase(); p < pptr() && failure_ == 0;) {
            const ssize_t n = write(STDOUT_FILENO, p, static_cast<std::size_t>(pptr() - p));
            if (n < 0 && errno != EINTR) failure_ = errno;
            if (n > 0) p += n;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
    }

    char buffer_[64 * 1024];
    int failure_ = 0;
};

// A trace that cannot be written ends the run at the platform's next turn after the failed
// write (the lines are written from destructors, where no exception may pass).
struct TraceFailure {
    int error;
};

class TraceGuard final : public Platform {
public:
    TraceGuard(Platform& inner, const TraceSink& sink) : inner_(inner), sink_(sink) {}

    Tick next_due(Tick now, Tick until) const override {
        check();
        return inner_.next_due(now, until);
    }
    Tick wait(Tick now, Tick due) override {
        check();
        return inner_.wait(now, due);
    }
    int take_presses(Tick t, KeyInput& keyboard) override {
        check();
        return inner_.take_presses(t, keyboard);
    }
    bool presses_exhausted() const override { return inner_.presses_exhausted(); }
    std::optional<EndReason> run_end() const override {
        check();
        return inner_.run_end();
    }

private:
    void check() const {
        if (sink_.failure() != 0) throw TraceFailure{sink_.failure()};
    }

    Platform& inner_;
    const TraceSink& sink_;
};

}  // namespace

int run_headless(const Options& options) {
    // A replay's cast plays the record as its replay in the terminal would, to where it ends.
    const bool replay = !options.headless;
    Script script;
    RunFiles files;
    try {
        if (replay) {
            script = load_record(options.replay);
            files.input("--replay", options.replay);
        } else {
            script = load_script(options.script);
            files.trace();
            files.input("--script", options.script);
        }
        keep_out_of_history(files);
        if (!options.wav.empty()) files.output("--wav", options.wav);
        if (!options.cast.empty()) files.output("--cast", options.cast);
    } catch (const ScriptError& e) {
        return refuse_start(e.what());
    } catch (const RunFileError& e) {
        return refuse_start(e.message);
    }
    files.begin();
    std::optional<WavSpeaker> wav;
    SilentSpeaker silent;
    try {
        if (!options.wav.empty()) wav.emplace(options.wav, options.volume);
    } catch (const SpeakerError& e) {
        return refuse_start(e.what());
    }
    TraceSink sink;
    std::ostream trace(&sink);
    // The machine takes the script's lists; its settings stay here.
    const Display display = script.display;
    const Tick limit = script.limit;
    const std::int64_t start = script.start_hundredths;
    const std::string cut = replay ? cut_notice(options.replay, script) : std::string();
    // A replay made into a cast prints no trace.
    HeadlessMachine machine = replay ? HeadlessMachine(std::move(script), true) : HeadlessMachine(std::move(script), trace);
    std::optional<CastWriter> cast;
    try {
        if (!options.cast.empty()) cast.emplace(options.cast, machine, display == Display::colour);
    } catch (const CastError& e) {
        return refuse_start(e.what());
    }
    std::string failures[2];
    EndReason why{};
    Tick end = 0;  // the game's last tick
    TraceGuard platform(cast ? static_cast<Platform&>(*cast) : machine, sink);
    // Kept to the end: the trace's last hashes are worked out from its screen as it goes out.
    std::optional<Game> game;
    try {
        game.emplace(platform, machine, wav ? static_cast<Speaker&>(*wav) : silent, display, limit, start);
        machine.attach(game->screen);
        if (cast) cast->attach(game->screen);
        why = run_program(*game);
        end = game->timeline.now();
        failures[1] = cast ? cast->finish(end) : std::string();
        trace.flush();
        if (sink.failure() != 0) throw TraceFailure{sink.failure()};
    } catch (const TraceFailure& failure) {
        if (wav) wav->finish(end);
        std::cerr << "zumidox: cannot write the trace: " << std::strerror(failure.error) << '\n';
        return 1;
    } catch (const ScriptError& e) {
        // The script changed while it was read: the run stops where that was found.
        trace.flush();
        if (wav) wav->finish(end);
        std::cerr << "zumidox: " << e.what() << '\n';
        return 2;
    }
    failures[0] = wav ? wav->finish(end) : std::string();
    if (!cut.empty()) std::cerr << "zumidox: " << cut << '\n';
    int status = exit_status(why);
    if (replay) {
        // A cast is quiet at the record's end; where the record parts from its game is told.
        const ReplayEnd ending = replay_end(options.replay, why, machine.desync_step());
        if (ending.parted) std::cerr << "zumidox: " << ending.message << '\n';
        status = ending.status;
    }
    for (const std::string& failure : failures) {
        if (failure.empty()) continue;
        std::cerr << "zumidox: " << failure << '\n';
        status = 1;
    }
    return status;
}

}  // namespace zumi

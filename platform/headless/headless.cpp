// SPDX-License-Identifier: MIT
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "game/screen/cp437.h"
#include "ground/hex_digits.h"

namespace zumi {

namespace {
#ifdef ZUMIDOX_TRACE_FLOOR
constexpr bool step_lines = false;  // the floor build's trace: no P, G or S lines
#else
constexpr bool step_lines = true;
#endif
}  // namespace

// From here on the buffer calls fill() on this object before its bytes go out, so the machine must
// stay at one address while it is registered.
HeadlessMachine::HeadlessMachine(Script script, std::ostream& trace, bool ends_with_record)
    : out_(std::in_place, trace), dumps_(dumps_of(script.screens)), playback_(std::move(script), ends_with_record) {
    if (out_->buffer) out_->buffer->blanks_by(this);
}

// With out_ empty the print methods return early, and dumps_ stays empty, so no screen is ever
// due. The playback still runs in full.
HeadlessMachine::HeadlessMachine(Script script, bool ends_with_record)
    : playback_(std::move(script), ends_with_record) {}

HeadlessMachine::~HeadlessMachine() {
    // A flush after this point would otherwise call fill() on a dead object. Hashes still waiting
    // are not written in here, so the trace has to be flushed before the machine goes.
    if (out_ && out_->buffer) out_->buffer->blanks_by(nullptr);
}

std::vector<HeadlessMachine::Dump> HeadlessMachine::dumps_of(const std::vector<When>& screens) {
    std::vector<Dump> dumps;
    for (const When& w : screens) dumps.push_back(Dump{w});
    // Screens due by time come out in time order, whatever order the script lists them in.
    // (The others are printed at their moments; where they stand among these does not matter.)
    std::stable_sort(dumps.begin(), dumps.end(), [](const Dump& a, const Dump& b) {
        // Tick dumps sort before the others and by value among themselves; two others compare
        // equal and keep script order. Listed as p3, tick 50, tick 20, they come out as 20, 50,
        // p3.
        const bool a_tick = a.when.kind == When::Kind::tick, b_tick = b.when.kind == When::Kind::tick;
        return a_tick != b_tick ? a_tick : a_tick && a.when.value < b.when.value;
    });
    return dumps;
}

// Has to come before any dump falls due, since the later printing goes through screen_ unchecked.
// Tick 0 dumps are marked printed so that take_presses does not print them again.
void HeadlessMachine::attach(const Screen& screen) {
    screen_ = &screen;
    for (Dump& d : dumps_) {
        if (d.when.kind == When::Kind::tick && d.when.value == 0) {
            print_screen(0, screen);
            d.printed = true;
        }
    }
}

Tick HeadlessMachine::next_due(Tick now, Tick until) const { return playback_.next_due(now, until); }

// Due screens are printed before the keyboard gets this turn's presses. A dump bears the tick it
// was asked for, even when met late: one for 100 met at t = 103 prints "SCREEN 100". The count
// returned is of presses only.
int HeadlessMachine::take_presses(Tick t, KeyInput& keyboard) {
    for (Dump& d : dumps_) {
        if (!d.printed && d.when.kind == When::Kind::tick && d.when.value <= t) {
            print_screen(d.when.value, *screen_);
            d.printed = true;
        }
    }
    return playback_.take(t, keyboard);
}

bool HeadlessMachine::presses_exhausted() const { return playback_.exhausted(); }

std::optional<EndReason> HeadlessMachine::run_end() const { return playback_.run_end(); }

// Matches n exactly, so a dump whose step or question never comes is never printed. The heading
// shows the tick t, not n.
void HeadlessMachine::print_screens_at(When::Kind kind, std::uint64_t n, Tick t) {
    for (Dump& d : dumps_) {
        if (!d.printed && d.when.kind == kind && d.when.value == n) {
            print_screen(t, *screen_);
            d.printed = true;
        }
    }
}

void HeadlessMachine::print_screen(Tick t, const Screen& screen) {
    if (!out_) return;
    TraceLine(*out_) << "SCREEN " << t;
    for (int r = 1; r <= Screen::rows; ++r) TraceLine(*out_) << std::string_view(cp437_to_utf8(screen.row_glyphs(r)));
    for (int r = 1; r <= Screen::rows; ++r) {
        // One line object lives through the whole column loop, as its destructor is what ends the
        // row. Each cell gives two digits, high half first: attribute 0x17 prints as 17.
        TraceLine line(*out_);
        for (int c = 1; c <= Screen::columns; ++c) {
            const std::uint8_t a = screen.cell_attribute(r, c);
            line << hex_digits[a >> 4] << hex_digits[a & 15];
        }
    }
    TraceLine(*out_) << "CURSOR " << screen.cursor_row() << ' ' << screen.cursor_column();
}

// Needs out_ to be set. Writes the counters, then each actor's text (copied from the last state if
// its bytes are unchanged), then the screen's hash, either at once or as a blank to be filled in
// later.
void HeadlessMachine::print_state(TraceLine& line, const StepReport& report, bool may_check) {
    const Actors& a = report.actors;
    line.put(a.lives, ' ', a.dots_left, ' ', a.round_clock_base);
    // Where the text of each actor that changed stands in the line: it is kept only once the
    // line is done, since text read back just after it was written waits for the writes.
    std::array<std::pair<std::size_t, std::size_t>, last_ghost + 1> made{};
    for (int i = player; i <= last_ghost; ++i) {
        const Actor& r = a[i];
        ActorText& kept = actor_texts_[static_cast<std::size_t>(i)];
        // Compared as bytes: one wide compare, where field by field is ten branches.
        static_assert(std::has_unique_object_representations_v<Actor>);
        // An empty text means that nothing has been kept for this actor yet, so its first state is
        // always formatted.
        if (!kept.text.view().empty() && std::memcmp(&kept.actor, &r, sizeof r) == 0) {
            line << kept.text;
            continue;
        }
        kept.actor = r;
        // The offset is taken before the leading space, so the kept text brings its own separator
        // when it is reused.
        const std::size_t from = line.view().size();
        line.put(' ', r.row, ',', r.x, ',', r.move_dy, ',', r.move_dx, ',', r.want_dy, ',', r.want_dx,
                 ',', r.colour, ',', std::max<std::int16_t>(r.frightened_timer, 0), ',', r.under_glyph);
        made[static_cast<std::size_t>(i)] = {from, line.view().size() - from};
    }
    if (out_->buffer) {
        // hash_blanks_ has room for one batch, so a full batch is written out before another hash
        // is queued.
        if (report.screen.hashes_waiting() == CellHash::batch) fill();
        line << ' ';
        // The pointer leads into the stream buffer's own memory. It stays good after the line is
        // closed because the buffer has its blanks filled before it writes and reuses that room.
        hash_blanks_[report.screen.hash_later()] = line.blank(16);
        hashed_ = &report.screen;
        // A check's hash is then the one just worked out.
        if (may_check) fill();
    } else {
        // Without a lending buffer the line leaves as soon as it is closed, so its hash cannot
        // wait.
        line.put(' ', Hex64{report.screen.hash()});
    }
    for (int i = player; i <= last_ghost; ++i) {
        const auto [from, length] = made[static_cast<std::size_t>(i)];
        // A length of 0 marks an actor that was unchanged, whose kept text still holds.
        if (length > 0) actor_texts_[static_cast<std::size_t>(i)].text.assign(line, from, length);
    }
}

// Runs from print_state and from the buffer before it goes out. Hash k belongs to blank k, the
// slot hash_later gave. The screen behind hashed_ must outlive the last flush, which comes back
// here.
void HeadlessMachine::fill() {
    if (!hashed_) return;
    const std::span<const std::uint64_t> hashes = hashed_->work_out_hashes();
    for (std::size_t k = 0; k < hashes.size(); ++k) write_hex64(hash_blanks_[k], hashes[k]);
}

void HeadlessMachine::keep_tick_digits(Tick t) noexcept {
    digits_tick_ = t;
    // Cleared first because << appends.
    tick_digits_.clear();
    tick_digits_ << t;
}

void HeadlessMachine::sound_queued(Tick t, std::uint16_t units, std::uint16_t hz) {
    if (!step_lines || !out_) return;
    TraceLine(*out_).put("S ", tick_digits(t), ' ', units, ' ', hz);
}

// Not tied to step_lines: X lines are printed in the floor build too.
void HeadlessMachine::sound_stopped(Tick t) {
    if (out_) TraceLine(*out_) << "X " << t;
}

void HeadlessMachine::question_polling(Tick t, Question question) {
    // The playback goes first, so that questions() already counts this question when its screens
    // are looked up.
    playback_.question_polling(t, question);
    print_screens_at(When::Kind::question, playback_.questions(), t);
}

void HeadlessMachine::question_answered(Tick t, Question question, char answer) {
    if (!out_) return;
    TraceLine(*out_) << "Q " << t << (question == Question::speed ? " speed " : " replay ") << answer;
}

void HeadlessMachine::player_step_ended(Tick t, int step, const StepReport& report) {
    if (step_lines && out_) {
        // The block closes this line before any screen is printed. Lines lent room by the buffer
        // all start at its current end, so a second one opened now would overwrite this one.
        TraceLine line(*out_);
        line.put("P ", tick_digits(t), ' ', step, ' ');
        print_state(line, report, playback_.may_check(static_cast<std::uint64_t>(step)));
    }
    // Called with or without a trace, since it checks the step's hash and releases the presses due
    // at it.
    playback_.player_step_ended(t, step, report);
    if (playback_.run_end()) return;  // the run ends right after the step's P line
    print_screens_at(When::Kind::player_step, static_cast<std::uint64_t>(step), t);
}

void HeadlessMachine::ghost_step_ended(Tick t, int player_step, int k, const StepReport& report) {
    if (!step_lines || !out_) return;
    TraceLine line(*out_);
    line.put("G ", tick_digits(t), ' ', player_step, ' ', k, ' ');
    // The script's checks name player steps only, so a ghost step's hash can wait for its batch.
    print_state(line, report, false);
}

void HeadlessMachine::encounter_decided(Tick t, bool eaten) {
    if (!out_) return;
    TraceLine(*out_) << "E " << t << (eaten ? " eaten" : " caught");
}

void HeadlessMachine::win_started(Tick t) {
    if (out_) TraceLine(*out_) << "W " << t;
}

void HeadlessMachine::replay_started(Tick t) {
    if (out_) TraceLine(*out_) << "R " << t;
}

void HeadlessMachine::program_ended(Tick t, EndReason why, const Screen& screen) {
    if (!out_) return;
    print_screen(t, screen);
    {
        // The block ends the line before the flush: its text counts as buffered only once the
        // destructor has run. The flush then has the last hashes filled in.
        TraceLine line(*out_);
        line << "END " << t << ' ' << end_word(why);
        if (why == EndReason::desync) line << " p" << playback_.desync_step();
    }
    out_->stream.flush();
}

}  // namespace zumi

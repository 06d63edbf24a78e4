// SPDX-License-Identifier: MIT
#include "platform/sound/sdl_speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "platform/live/real_clock.h"
#include "platform/live/signals_elsewhere.h"
#include "platform/sound/sdl_library.h"

namespace zumi {

namespace {

// 10 ms: short enough for the latency, long enough for a busy machine; a whole number of
// milliseconds, which SDL's file driver paces itself by.
constexpr int block_samples = 480;
// The device closes after this much silence.
constexpr std::int64_t drowsy_after = sample_rate;
// How often the keeper looks whether the open device has gone drowsy, and whether a sleeping
// one is due (a paused clock or a changed speed moves its sounds without a call).
constexpr std::chrono::milliseconds awake_look{100}, asleep_look{100};
// A sleeping device opens this long before its next sound is due.
constexpr std::chrono::milliseconds wake_lead{100};

// Some audio libraries under SDL (ALSA's) write their complaints straight to stderr. While
// SDL looks for a device, stderr goes nowhere.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

void discard_log(void*, int, SDL_LogPriority, const char*) {}

// One line that fits beside the program's name: SDL's reason when it is short, else the
// driver it names first ("ALSA: Couldn't open audio device: No such file or directory").
std::string no_device(std::string_view sdl_error) {
    constexpr std::size_t widest = 70;
    std::string line = "no audio device: " + std::string(sdl_error);
    if (line.size() <= widest) return line;
    const std::string_view driver = sdl_error.substr(0, sdl_error.find(':'));
    line = "no audio device (" + std::string(driver) + ")";
    return line.size() <= widest ? line : "no audio device";
}

}  // namespace

SdlSpeaker::SdlSpeaker(const RealClock& clock, int volume, std::string library)
    : clock_(clock), library_(std::move(library)), live_(volume, block_samples), keeper_([this] { keep(); }) {}

SdlSpeaker::~SdlSpeaker() { finish(clock_.tick_now()); }

void SdlSpeaker::play(Tick start, std::uint16_t units, std::uint16_t hz) {
    live_.play(start, units, hz);
    nudge();
}

void SdlSpeaker::stop(Tick at) {
    live_.stop(at);
    nudge();
}

void SdlSpeaker::jump_begins() {
    live_.leave();
    nudge();
}

void SdlSpeaker::jump_lands() {
    live_.land(clock_.tick_now());
    nudge();
}

void SdlSpeaker::speed_changed() {
    live_.set_speed(clock_.tick_now(), clock_.rate());
    nudge();
}

void SdlSpeaker::hush() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (!asleep_.load() && !failed_.load() && quiet_.load() == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void SdlSpeaker::set_muted(bool muted) {
    muted_.store(muted);
    nudge();
}

// The call is in the ring before asleep_ is read, and the keeper sets asleep_ before it takes
// the ring: one of the two sees the other. The lock makes the keeper either not yet waiting
// (it will take the call) or waiting (it is woken).
void SdlSpeaker::nudge() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!asleep_.load()) return;
    { const std::lock_guard lock(mutex_); }
    news_.notify_one();
}

std::string SdlSpeaker::why_not() {
    std::unique_lock lock(mutex_);
    news_.wait(lock, [&] { return tried_; });
    return why_not_;
}

void SdlSpeaker::finish(Tick at) {
    {
        const std::lock_guard lock(mutex_);
        if (finishing_) return;
    }
    live_.end(at);
    // Awake, the stream runs its latency behind; a device that stalls longer is not waited
    // for. Asleep, or not yet open, there is nothing to fade.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (!asleep_.load() && !failed_.load() && !live_.ended() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    news_.notify_all();
    keeper_.join();
}

bool SdlSpeaker::open_device(std::string& why) {
    const QuietStderr quiet;
    SDL_AudioSpec want = game_stream_spec(block_samples, &SdlSpeaker::callback, this);
    SDL_AudioSpec have{};
    quiet_.store(0);
    drowsy_.store(false);
    device_ = sdl_->open_audio_device(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        why = no_device(sdl_->get_error());
        return false;
    }
    return true;
}

void SdlSpeaker::close_device() {
    sdl_->close_audio_device(device_);
    device_ = 0;
}

void SdlSpeaker::keep() {
    leave_signals_to_the_game();  // before SDL starts its own threads from this one
    std::string why;
    bool inited = false, open = false;
    live_.prepare();
    sdl_ = load_sdl(library_, why);
    if (sdl_ == nullptr) {
        why = "no audio device: " + why;
    } else {
        sdl_->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the break key is the game's
        sdl_->log_set_output_function(discard_log, nullptr);
        const QuietStderr quiet;
        inited = sdl_->init_subsystem(SDL_INIT_AUDIO) == 0;
        if (!inited) why = no_device(sdl_->get_error());
        else open = open_device(why);
        if (open) sdl_->pause_audio_device(device_, 0);
    }
    std::unique_lock lock(mutex_);
    tried_ = true;
    why_not_ = why;
    failed_.store(!open);
    news_.notify_all();
    while (open) {
        while (!finishing_ && !drowsy_.load()) news_.wait_for(lock, awake_look);
        if (finishing_) break;
        close_device();
        ++naps_.closes;
        asleep_.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // A sound that starts from here on is heard whole; one that was muted, from the unmute.
        Tick since = clock_.tick_now();
        for (bool was_muted = muted_.load();;) {
            if (finishing_) break;
            live_.idle(clock_.tick_now());
            const bool now_muted = muted_.load();
            if (was_muted && !now_muted) since = clock_.tick_now();
            was_muted = now_muted;
            const Tick next = now_muted ? ToneTrack::none : live_.next_sound(since);
            const auto now = std::chrono::steady_clock::now();
            // A clock that stands (a pause) brings no sound nearer, not even one at its tick.
            const Tick soon = clock_.tick_at(now + wake_lead);
            if (next != ToneTrack::none && next <= soon && soon != clock_.tick_at(now)) break;
            // With nothing to sound, only a call wakes it. The clock may stand still (a pause):
            // then its sound's wall time is no guide, and it looks again a while later.
            if (next == ToneTrack::none) {
                news_.wait(lock);
                continue;
            }
            auto until = now + asleep_look;
            if (clock_.wall_time(next) - wake_lead > now) until = std::min(until, clock_.wall_time(next) - wake_lead);
            news_.wait_until(lock, until);
        }
        if (finishing_) break;
        lock.unlock();
        open = open_device(why);
        lock.lock();
        if (!open) {
            why_not_ = why;
            failed_.store(true);
            break;
        }
        // Placed once the device is open, so that the time it took to open is counted.
        const std::int64_t late = live_.reopen(clock_.tick_now(), live_.next_sound(since));
        ++naps_.wakes;
        naps_.latest_wake_ms = std::max(naps_.latest_wake_ms, static_cast<double>(late) * 1000 / sample_rate);
        asleep_.store(false);
        sdl_->pause_audio_device(device_, 0);
    }
    if (device_ != 0) close_device();
    asleep_.store(false);
    if (inited) sdl_->quit_subsystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::callback(void* self, std::uint8_t* stream, int bytes) {
    auto& speaker = *static_cast<SdlSpeaker*>(self);
    const std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(stream),
                                      static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
    speaker.live_.fill(out, speaker.clock_.tick_now());
    // The mute fades, as every other start and stop of the stream.
    const float target = speaker.muted() ? 0.0f : 1.0f, step = 1.0f / static_cast<float>(fade_samples);
    bool silent = true;
    for (std::int16_t& s : out) {
        if (speaker.mute_gain_ != target)
            speaker.mute_gain_ = std::clamp(speaker.mute_gain_ + (target > speaker.mute_gain_ ? step : -step), 0.0f, 1.0f);
        if (speaker.mute_gain_ < 1) s = pcm_sample(static_cast<float>(s) * fade_in_gain(speaker.mute_gain_));
        silent = silent && s == 0;
    }
    const std::int64_t quiet = silent ? speaker.quiet_.load() + static_cast<std::int64_t>(out.size()) : 0;
    speaker.quiet_.store(quiet);
    if (quiet >= drowsy_after) speaker.drowsy_.store(true);
}

}  // namespace zumi

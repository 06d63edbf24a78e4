// SPDX-License-Identifier: MIT
#include "platform/sound/sdl_speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "platform/live/real_clock.h"
#include "platform/sound/sdl_library.h"

namespace zumi {

namespace {

// 10 ms: short enough for the latency, long enough for a busy machine; a whole number of
// milliseconds, which SDL's file driver paces itself by.
constexpr int block_samples = 480;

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

SdlSpeaker::SdlSpeaker(const SdlLibrary& sdl, const RealClock& clock, int volume)
    : sdl_(sdl), clock_(clock), live_(volume, block_samples) {}

std::unique_ptr<SdlSpeaker> SdlSpeaker::open(const RealClock& clock, int volume, const std::string& library,
                                             std::string& why_not) {
    const SdlLibrary* sdl = load_sdl(library, why_not);
    if (sdl == nullptr) {
        why_not = "no audio device: " + why_not;
        return nullptr;
    }
    sdl->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the break key is the game's
    sdl->log_set_output_function(discard_log, nullptr);
    const QuietStderr quiet;
    if (sdl->init_subsystem(SDL_INIT_AUDIO) != 0) {
        why_not = no_device(sdl->get_error());
        return nullptr;
    }
    std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker(*sdl, clock, volume));
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(sample_rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = block_samples;
    want.callback = &SdlSpeaker::callback;
    want.userdata = speaker.get();
    SDL_AudioSpec have{};
    speaker->device_ = sdl->open_audio_device(nullptr, 0, &want, &have, 0);
    if (speaker->device_ == 0) {
        why_not = no_device(sdl->get_error());
        return nullptr;
    }
    sdl->pause_audio_device(speaker->device_, 0);
    return speaker;
}

void SdlSpeaker::finish(Tick at) {
    if (finished_ || device_ == 0) return;
    finished_ = true;
    live_.end(at);
    // The stream runs its latency behind; a device that stalls longer is not waited for.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (!live_.ended() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

SdlSpeaker::~SdlSpeaker() {
    if (device_ != 0) {
        finish(clock_.tick_now());
        sdl_.close_audio_device(device_);
    }
    sdl_.quit_subsystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::callback(void* self, std::uint8_t* stream, int bytes) {
    auto& speaker = *static_cast<SdlSpeaker*>(self);
    const std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(stream),
                                      static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
    speaker.live_.fill(out, speaker.clock_.tick_now());
    if (speaker.muted()) std::fill(out.begin(), out.end(), std::int16_t{0});
}

}  // namespace zumi

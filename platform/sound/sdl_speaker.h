// SPDX-License-Identifier: MIT
#pragma once
// The sound device, through SDL2's audio alone: SDL's audio thread asks a LiveSpeaker for its
// blocks, placed by the game's real-time clock. The device is opened on a thread of its own,
// so that the game starts without waiting for it (the sound queued meanwhile is heard from
// the moment it opens), and it is closed after a second of silence, since an open device
// wakes the machine every block even when paused; the next sound opens it again and is heard
// whole, if a moment late.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "ground/speaker.h"
#include "platform/sound/live_speaker.h"

namespace zumi {

class RealClock;
struct SdlLibrary;

// How the device slept, for a benchmark to print once the device is closed.
struct NapRecord {
    int closes = 0;
    int wakes = 0;
    double latest_wake_ms = 0;  // the most a sound woken for started later than its tick
};

class SdlSpeaker final : public Speaker {
public:
    // Starts opening the device with SDL2, the library of that name.
    SdlSpeaker(const RealClock& clock, int volume, std::string library);
    // Finishes now, unless finished before, and closes the device.
    ~SdlSpeaker() override;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void play(Tick start, std::uint16_t units, std::uint16_t hz) override;
    void stop(Tick at) override;
    // The program ends at `at`: the sound up to it leaves, fading out at the end (a moment at
    // most), and the device closes.
    void finish(Tick at);

    // A replay's jump begins: the sound fades out, and what the game queues while it catches
    // up is kept; it lands (the clock stands at its new tick): the sound goes on at once.
    void jump_begins();
    void jump_lands();
    // The clock's rate has changed: the sound follows it, at the same pitch.
    void speed_changed();
    // The clock stands and the process is about to stop: returns once the device plays
    // silence (a moment at most), so that it does not stop in the middle of a sound.
    void hush();

    // The player's mute: the device fades to silence while it holds; the game's sound goes on.
    void set_muted(bool muted);
    bool muted() const { return muted_.load(); }

    // False once it is known that no device can be had; true while it is being opened.
    bool usable() const { return !failed_.load(); }
    // Why no device could be had ("no audio device: ..."), or empty; waits for the first
    // opening to succeed or fail. SDL2 cannot be loaded, or it finds no device. Whatever the
    // audio system says on the way is kept off the screen.
    std::string why_not();

    // Whether the device is closed for the silence.
    bool asleep() const { return asleep_.load(); }
    // How far, in samples, the stream runs behind the clock (see LiveSpeaker).
    std::int64_t latency() const { return live_.latency(); }
    // How the stream went, and how the device slept; once finished.
    const StreamRecord& record() const { return live_.record(); }
    const NapRecord& naps() const { return naps_; }

private:
    // The keeper's thread: opens the device, closes it when drowsy, opens it for a sound.
    void keep();
    // Opened paused; the caller starts it once the stream is placed.
    bool open_device(std::string& why);
    void close_device();
    // Wakes the keeper when the device sleeps and a call may concern it.
    void nudge();
    static void callback(void* self, std::uint8_t* stream, int bytes);

    const RealClock& clock_;
    const std::string library_;
    LiveSpeaker live_;
    const SdlLibrary* sdl_ = nullptr;  // the keeper's
    std::uint32_t device_ = 0;         // the keeper's
    NapRecord naps_;                   // the keeper's
    std::atomic<bool> muted_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> asleep_{false};
    std::atomic<bool> drowsy_{false};  // set by the audio thread after a second of silence
    // The audio thread's.
    std::atomic<std::int64_t> quiet_{0};  // samples of silence in a row
    float mute_gain_ = 1;     // on its way to 0 or 1

    std::mutex mutex_;
    std::condition_variable news_;
    bool tried_ = false;      // the first opening is done, well or not
    bool finishing_ = false;
    std::string why_not_;
    std::thread keeper_;
};

}  // namespace zumi

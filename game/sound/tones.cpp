// SPDX-License-Identifier: MIT
#include "game/sound/tones.h"

#include <cmath>
#include <cstdint>

#include "ground/program_end.h"

namespace zumi {

void sound_tone(SoundQueue& queue, int frequency, float duration) {
    if (frequency < 37 || frequency > 65535) illegal_function_call();
    // Written this way round so that NaN is refused too.
    if (!(duration < 65536.0f)) illegal_function_call();

    // A float times 32 is exact in double; negative durations count as no time at all.
    const double product = static_cast<double>(duration) * 32.0;
    std::uint16_t units = 0;
    if (product >= 65536.0) {
        units = 65535;
    } else if (product > 0.0) {
        units = static_cast<std::uint16_t>(std::fmin(std::floor(product + 0.5), 65535.0));
    }

    if (units == 0) {
        queue.stop_sound();
        return;
    }
    queue.queue_sound(units, static_cast<std::uint16_t>(frequency));
}

void beep(SoundQueue& queue) { queue.queue_sound(128, 800); }

}  // namespace zumi

// SPDX-License-Identifier: MIT
#pragma once
// Single tones and the beep, queued like any note.
#include "game/sound/sound_queue.h"

namespace zumi {

// A tone of `frequency` hertz (37..65535) for `duration` clock ticks (below 65536).
// A duration that rounds to 0 units queues nothing and cuts all sound off instead.
void sound_tone(SoundQueue& queue, int frequency, float duration);
// 800 Hz for 128 sound units.
void beep(SoundQueue& queue);

}  // namespace zumi

// SPDX-License-Identifier: MIT
'use strict';
// The game's speaker through WebAudio: an AudioWorklet plays the samples that the game's own
// renderer makes at 48 kHz, placed by the timeline; a gain node sets the loudness.
const soundRate = 48000;
const fadeSeconds = 0.005;  // of a fade in or out

class Sound {
  async start(loudness) {
    this.peak = 0;  // of the samples handed to the device so far
    this.loudness = loudness;
    this.held = false;
    this.context = new AudioContext({ sampleRate: soundRate, latencyHint: 'interactive' });
    this.gain = this.context.createGain();
    this.gain.gain.value = loudness;
    this.gain.connect(this.context.destination);
    await this.context.audioWorklet.addModule('sound_worklet.js');
    this.speaker = new AudioWorkletNode(this.context, 'zumidox-speaker', { outputChannelCount: [1] });
    this.speaker.port.onmessage = ({ data: count }) => {
      const at = Module._zumidox_sound(count);
      const samples = new Float32Array(count);
      const rendered = Module.HEAP16.subarray(at >> 1, (at >> 1) + count);
      for (let i = 0; i < count; ++i) samples[i] = rendered[i] / 32768;
      for (let i = 0; i < count; ++i) this.peak = Math.max(this.peak, Math.abs(samples[i]));
      this.speaker.port.postMessage(samples, [samples.buffer]);
    };
    this.speaker.connect(this.gain);
  }

  // A game that cannot sound (paused, finished, in a hidden tab) lets the device sleep: the
  // sound fades out first, and in again once it may sound.
  setHeld(held) {
    if (!this.context || this.held === held) return;
    this.held = held;
    clearTimeout(this.sleep);
    const now = this.context.currentTime;
    if (held) {
      this.gain.gain.setTargetAtTime(0, now, fadeSeconds / 3);
      this.sleep = setTimeout(() => this.context.suspend(), fadeSeconds * 4000);
    } else {
      this.context.resume();
      this.gain.gain.setTargetAtTime(this.loudness, now, fadeSeconds / 3);
    }
  }

  setLoudness(loudness) {
    this.loudness = loudness;
    if (this.gain && !this.held) this.gain.gain.setTargetAtTime(loudness, this.context.currentTime, fadeSeconds / 3);
  }

  state() {
    return this.context ? this.context.state : 'none';
  }
}

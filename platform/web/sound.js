// SPDX-License-Identifier: MIT
'use strict';
// The game's speaker through WebAudio: an AudioWorklet plays the samples that the game's own
// renderer makes at 48 kHz, placed by the timeline; a gain node sets the loudness.
const soundRate = 48000;

class Sound {
  async start(loudness) {
    this.peak = 0;  // of the samples handed to the device so far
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

  resume() {
    if (this.context && this.context.state === 'suspended' && !document.hidden) this.context.resume();
  }

  // A hidden tab's game stands still, and so does its sound device.
  setHidden(hidden) {
    if (!this.context) return;
    if (hidden) this.context.suspend();
    else this.context.resume();
  }

  setLoudness(loudness) {
    if (this.gain) this.gain.gain.setTargetAtTime(loudness, this.context.currentTime, 0.01);
  }

  state() {
    return this.context ? this.context.state : 'none';
  }
}

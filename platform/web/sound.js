// SPDX-License-Identifier: MIT
'use strict';
// The game's speaker through WebAudio: the game's calls (each entry with the tick it starts
// at) and readings of its clock go to an AudioWorklet, where the game's own live speaker
// renders them at 48 kHz; a page busy for a while does not starve it. The calls made before
// the device may start (browsers want a key or a tap first) wait here.
const soundRate = 48000;
const fadeSeconds = 0.005;  // of a fade in or out
// The calls kept for a device yet to start, at most: the older entries that have sounded go.
const waitingCalls = 1024;
const ticksPerUnit = 2048;
const recentEntries = 256;

class Sound {
  constructor() {
    this.calls = [];       // not yet handed to the device
    this.clockReading = null;
    this.peak = 0;         // of the samples the device has played
    this.latency = null;   // how far the stream runs behind the clock, in seconds
    this.loudness = 0;
    this.held = false;
    this.context = null;
    this.speaker = null;
    this.tapped = null;
    this.recent = [];      // the entries lately handed over, [start, units, hz], for tests
  }

  // A call of the game's speaker: 'reset' (a new game), 'play' (start tick, units, hz),
  // 'stop' (tick); of a replay's viewer: 'speed' (tick, speed), 'leave', 'land' (tick),
  // 'hush' (1 or 0).
  call(kind, a, b, c) {
    if (kind === 'reset') this.calls = [];
    this.calls.push([kind, a, b, c]);
    if (kind === 'play') this.recent = [...this.recent.slice(1 - recentEntries), [a, b, c]];
    if (this.speaker) this.send({});
    else if (this.calls.length > waitingCalls && this.clockReading) this.forgetSounded(this.clockReading.tick);
  }

  forgetSounded(now) {
    this.calls = this.calls.filter(([kind, start, units]) => kind !== 'play' || start + units * ticksPerUnit > now);
  }

  // The game's clock stands at `tick` and goes at `rate` (0 while it stands still).
  clock(tick, rate) {
    this.clockReading = { tick, rate };
    if (this.speaker) this.send({});
  }

  send(extra) {
    const message = { calls: this.calls, clock: this.clockReading, ...extra };
    this.calls = [];
    this.speaker.port.postMessage(message);
  }

  async start(loudness) {
    this.loudness = loudness;
    this.context = new AudioContext({ sampleRate: soundRate, latencyHint: 'interactive' });
    const [program] = await Promise.all([
      fetch('zumidox_sound.wasm').then((response) => {
        if (!response.ok) throw new Error(`zumidox_sound.wasm: ${response.status} ${response.statusText}`);
        return response.arrayBuffer();
      }),
      this.context.audioWorklet.addModule('sound_worklet.js'),
    ]);
    this.speaker = new AudioWorkletNode(this.context, 'zumidox-speaker', {
      outputChannelCount: [1], processorOptions: { program, loudness: this.held ? 0 : loudness },
    });
    this.speaker.port.onmessage = ({ data }) => {
      if (data.peak !== undefined) this.peak = data.peak;
      if (data.latency !== undefined) this.latency = data.latency;
      if (data.tapped && this.tapped) this.tapped(data.tapped);
    };
    this.speaker.onprocessorerror = () => notify('sound', 'The sound stopped on an error; the game plays on without it.');
    this.speaker.connect(this.context.destination);
    if (this.clockReading) this.forgetSounded(this.clockReading.tick);
    this.send({});
  }

  // A game that cannot sound (paused, finished, in a hidden tab) lets the device sleep: the
  // sound fades out first, and in again once it may sound.
  setHeld(held) {
    this.held = held;
    if (!this.speaker) return;
    clearTimeout(this.sleep);
    this.send({ loudness: held ? 0 : this.loudness });
    if (held) this.sleep = setTimeout(() => this.context.suspend(), fadeSeconds * 4000);
    else this.context.resume();
  }

  setLoudness(loudness) {
    this.loudness = loudness;
    if (this.speaker && !this.held) this.send({ loudness });
  }

  // The device's next `seconds` of samples, as played (for tests).
  tap(seconds) {
    return new Promise((resolve) => {
      this.tapped = resolve;
      this.send({ tap: seconds });
    });
  }

  state() {
    return this.context ? this.context.state : 'none';
  }
}

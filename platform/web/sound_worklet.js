// SPDX-License-Identifier: MIT
'use strict';
// The speaker's device: the game's live speaker (zumidox_sound.wasm) renders here, in the
// audio thread, from the entries the page hands over. The game's clock is kept here too, from
// the page's readings of it carried forward by the device's own samples, so a page too busy
// to answer for a while leaves the sound as it was queued. The loudness moves in 5 ms ramps,
// and so does the hush of a replay watched fast or jumping.
const ticksPerSecond = 1193180;
const fadeSamples = sampleRate / 200;
// A reading of the page's clock this far off the one kept here is taken whole; a nearer one
// only pulls the kept one a little, so the pitch never wobbles with the messages' delays.
const clockJumpTicks = ticksPerSecond / 50;
const clockPull = 0.05;

class Speaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.program);
    let table = null;
    // The sound's code throws nothing: the exception machinery's imports only pass calls on
    // (invoke_ plus the result's and the arguments' types; a 64-bit one comes in two halves).
    const invoke = (types) => (index, ...args) => {
      const passed = [];
      for (const type of types.slice(1)) {
        passed.push(type === 'j' ? BigInt(args.shift() >>> 0) | (BigInt(args.shift()) << 32n) : args.shift());
      }
      return table.get(index)(...passed);
    };
    const imports = {};
    for (const { module: from, name } of WebAssembly.Module.imports(module)) {
      imports[from] = imports[from] || {};
      imports[from][name] = name.startsWith('invoke_') ? invoke(name.slice('invoke_'.length))
        : () => { throw new Error(`the sound program called ${name}`); };
    }
    this.program = new WebAssembly.Instance(module, imports).exports;
    table = this.program.__indirect_function_table;
    this.program._initialize();
    this.reset();
    this.loudness = options.processorOptions.loudness;
    this.gain = this.loudness;
    this.peak = 0;
    this.tap = null;  // samples kept for a test: {samples, filled}
    this.port.onmessage = ({ data }) => this.receive(data);
    this.port.postMessage({ latency: this.program.sound_latency() / sampleRate });
  }

  // Messages from the page: entries, readings of its clock, a new game, the loudness.
  receive(data) {
    const p = this.program;
    for (const [kind, a, b, c] of data.calls || []) {
      if (kind === 'play') p.sound_play(a, b, c);
      else if (kind === 'stop') p.sound_stop(a);
      else if (kind === 'end') p.sound_end(a);
      else if (kind === 'speed') p.sound_set_speed(a, b);
      else if (kind === 'leave') p.sound_leave();
      else if (kind === 'land') p.sound_land(a);
      else if (kind === 'hush') this.hushed = a !== 0;
      else if (kind === 'reset') this.reset();
    }
    if (data.clock) this.setClock(data.clock.tick, data.clock.rate);
    if (data.loudness !== undefined) this.loudness = data.loudness;
    if (data.tap) this.tap = { samples: new Float32Array(Math.round(data.tap * sampleRate)), filled: 0 };
  }

  // A new game: a new stream, its clock standing at 0 until the page's first reading.
  reset() {
    this.program.sound_reset();
    this.clock = { tick: 0, frame: currentFrame, rate: 0 };
    this.hushed = false;  // a replay watched fast, or jumping
  }

  now() {
    return this.clock.tick + ((currentFrame - this.clock.frame) * this.clock.rate * ticksPerSecond) / sampleRate;
  }

  setClock(tick, rate) {
    const kept = this.now();
    const off = tick - kept;
    const taken = rate !== this.clock.rate || Math.abs(off) > clockJumpTicks;
    this.clock = { tick: taken ? tick : kept + off * clockPull, frame: currentFrame, rate };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const at = this.program.sound_fill(Math.floor(this.now())) >> 1;
    const samples = new Int16Array(this.program.memory.buffer, at << 1, out.length);
    const step = 1 / fadeSamples;
    for (let i = 0; i < out.length; ++i) {
      const target = this.hushed ? 0 : this.loudness;
      this.gain += Math.max(-step, Math.min(step, target - this.gain));
      out[i] = (samples[i] / 32768) * this.gain;
      this.peak = Math.max(this.peak, Math.abs(out[i]));
    }
    if (this.tap) {
      const n = Math.min(out.length, this.tap.samples.length - this.tap.filled);
      this.tap.samples.set(out.subarray(0, n), this.tap.filled);
      this.tap.filled += n;
      if (this.tap.filled === this.tap.samples.length) {
        this.port.postMessage({ tapped: this.tap.samples }, [this.tap.samples.buffer]);
        this.tap = null;
      }
    }
    if (currentFrame % sampleRate < out.length) this.port.postMessage({ peak: this.peak });
    return true;
  }
}

registerProcessor('zumidox-speaker', Speaker);

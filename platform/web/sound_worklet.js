// SPDX-License-Identifier: MIT
'use strict';
// The speaker's device: plays the samples the page renders, asking for more before it runs
// dry. It keeps no time of its own: the game's renderer places every sample by the timeline.
const block = 1024;      // samples asked for at a time
const keepAhead = 3 * block;

class Speaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;     // into the first chunk
    this.queued = 0;     // samples held, asked for included
    this.port.onmessage = ({ data }) => this.receive(data);
  }

  // After a gap the answers to old requests come late: what would lengthen the delay goes.
  receive(chunk) {
    this.chunks.push(chunk);
    let held = this.chunks.reduce((sum, c) => sum + c.length, 0) - this.offset;
    while (held > keepAhead + block && this.chunks.length > 1) {
      held -= this.chunks[0].length - this.offset;
      this.chunks.shift();
      this.offset = 0;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let done = 0;
    while (done < out.length && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const n = Math.min(out.length - done, chunk.length - this.offset);
      out.set(chunk.subarray(this.offset, this.offset + n), done);
      done += n;
      this.offset += n;
      if (this.offset === chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    out.fill(0, done);  // a page too busy to answer: a gap, not a stall
    this.queued = Math.max(0, this.queued - out.length);
    while (this.queued < keepAhead) {
      this.port.postMessage(block);
      this.queued += block;
    }
    return true;
  }
}

registerProcessor('zumidox-speaker', Speaker);

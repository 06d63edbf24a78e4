// SPDX-License-Identifier: MIT
'use strict';
// The page as players meet it, a case at a time in headless Chromium: phones with touch,
// windows of every shape, a browser that blocks site data, files missing or damaged, a page
// opened from a file, the keyboard alone, less motion asked for, the sound asleep while the
// game cannot sound, the network cut after a first visit, the sound through a stalled page
// and at two volumes. Every case runs in a browser context of its own (a window, site data and
// service workers of its own), a few side by side; the failures are told together.
// Usage: node page_test.js PAGE_DIR CHROMIUM GROUP   (the cases of one group: touch, sound or page)
const fs = require('fs');
const path = require('path');
const { serve, launch, until } = require('./harness');

const [pageDir, chromium, group] = process.argv.slice(2);

const screenText = () => window.zumidoxPage.screenText();
const speedAsked = () => /Choose speed of game/.test(window.zumidoxPage.screenText());
const boardShown = () => window.zumidoxPage.screenText().includes('\u2554\u2550\u2550');
const statusText = () => document.getElementById('status').textContent;
const noticeText = () => document.getElementById('notice').textContent;

// The face's place on the screen: [row, column], 1-based, or null.
function facePlace() {
  const rows = window.zumidoxPage.screenText().split('\n');
  for (let r = 0; r < rows.length; ++r) {
    const c = [...rows[r]].indexOf('\u263a');
    if (c >= 0) return [r + 1, c + 1];
  }
  return null;
}

async function tap(page, selector) {
  const box = await (await page.waitForSelector(selector, { visible: true, timeout: 10000 })).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

// A finger drawn across the middle of the screen by dx, dy CSS pixels.
async function swipe(page, dx, dy) {
  const box = await (await page.$('#screen')).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.touchscreen.touchStart(x, y);
  for (let k = 1; k <= 5; ++k) await page.touchscreen.touchMove(x + (dx * k) / 5, y + (dy * k) / 5);
  await page.touchscreen.touchEnd();
}

// Touch alone: the tap row answers the speed question, a swipe steers, and once the ghosts
// have taken every life the tap row answers "Play again???" (y starts the title again).
async function touchGame(page) {
  await until(page, 'the speed question', speedAsked);
  await tap(page, '#answers button[data-key="3"]');
  await until(page, 'the board', boardShown);
  const start = await until(page, 'the face', facePlace);
  const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
  await swipe(page, -120, 0);
  await until(page, 'the face moving left after a swipe', (row, column) => {
    const c = [...window.zumidoxPage.screenText().split('\n')[row - 1]].indexOf('\u263a');
    return c >= 0 && c + 1 < column;
  }, 20, start[0], start[1]);
  const after = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
  if (after.join() !== scrolled.join()) throw new Error(`the page moved under the finger: ${scrolled} to ${after}`);
  await until(page, '"Play again???"', () => /Play again\?\?\?/.test(window.zumidoxPage.screenText()), 90);
  await tap(page, '#answers button[data-key="y"]');
  await until(page, 'the title again after y', speedAsked, 30);
}

// Where the canvas lies, against the window and the room the bars leave it.
function canvasRoom() {
  const canvas = document.getElementById('screen').getBoundingClientRect();
  const stage = document.getElementById('stage').getBoundingClientRect();
  return {
    canvas: [canvas.left, canvas.top, canvas.right, canvas.bottom],
    stage: [stage.width, stage.height],
    window: [window.innerWidth, window.innerHeight],
    scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
  };
}

const fills = (share) => async (page) => {
  await until(page, 'the speed question', speedAsked);
  const room = await page.evaluate(canvasRoom);
  const [left, top, right, bottom] = room.canvas;
  const taken = Math.max((right - left) / room.stage[0], (bottom - top) / room.stage[1]);
  if (taken < share) throw new Error(`the canvas takes ${(taken * 100).toFixed(0)}% of its room: ${JSON.stringify(room)}`);
  if (left < 0 || top < 0 || right > room.window[0] + 0.5 || bottom > room.window[1] + 0.5 ||
      room.scroll[0] > room.window[0] || room.scroll[1] > room.window[1])
    throw new Error(`part of the page lies outside the window: ${JSON.stringify(room)}`);
};

const plays = async (page) => {
  await until(page, 'the speed question', speedAsked);
  await page.keyboard.press('2');
  await until(page, 'the board', boardShown);
};

const says = (pattern) => async (page) => {
  await until(page, `a sentence matching ${pattern}`, (source) => new RegExp(source).test(
    document.getElementById('notice').textContent), 20, pattern.source);
};

const blockStorage = () => {
  Object.defineProperty(window, 'localStorage', {
    get() {
      throw new DOMException('The document is sandboxed and lacks the allow-same-origin flag.', 'SecurityError');
    },
  });
};

// Tab until the control `id` has the focus; the keys pressed on the way are Tabs only.
async function tabTo(page, id) {
  for (let k = 0; k < 20; ++k) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((want) => document.activeElement && document.activeElement.id === want, id)) return;
  }
  throw new Error(`Tab never reached #${id}`);
}

// Whether the page takes a key for itself, by a key event it is sent.
function prevents(key, code, ctrl) {
  const event = new KeyboardEvent('keydown', { key, code, ctrlKey: ctrl, bubbles: true, cancelable: true });
  document.body.dispatchEvent(event);
  return event.defaultPrevented;
}

// Key, code, Ctrl, whether paused, whether the page may take it.
const keyTable = [
  ['F5', 'F5', false, false, false], ['F5', 'F5', false, true, false], ['F1', 'F1', false, false, false],
  ['F10', 'F10', false, false, false], ['r', 'KeyR', true, true, false], ['r', 'KeyR', true, false, false],
  ['f', 'KeyF', true, false, false], ['+', 'Equal', true, true, false], ['Tab', 'Tab', false, true, false],
  ['ArrowLeft', 'ArrowLeft', false, true, false], ['ArrowLeft', 'ArrowLeft', false, false, true],
  ['m', 'KeyM', false, true, true],
];

async function keysKept(page) {
  await plays(page);
  const faults = [];
  for (const [key, code, ctrl, paused, taken] of keyTable) {
    if (paused !== (await page.evaluate(() => window.zumidoxPage.paused()))) {
      await page.keyboard.press('p');
      await until(page, paused ? 'the pause' : 'the game going on', (want) => window.zumidoxPage.paused() === want,
                  10, paused);
    }
    const got = await page.evaluate(prevents, key, code, ctrl);
    if (got !== taken) faults.push(`${ctrl ? 'Ctrl+' : ''}${key}${paused ? ' while paused' : ''} ${got ? 'taken' : 'left to the browser'}`);
  }
  if (faults.length > 0) throw new Error(faults.join('; '));
}

async function tabToMute(page) {
  await until(page, 'the speed question', speedAsked);
  await tabTo(page, 'mute');
  await page.keyboard.press('Space');
  await until(page, 'Mute pressed', () => document.getElementById('mute').getAttribute('aria-pressed') === 'true', 5);
  if (await page.evaluate(() => document.activeElement.id) !== 'mute') throw new Error('Space took the focus off Mute');
}

async function tabToVolume(page) {
  await until(page, 'the speed question', speedAsked);
  await tabTo(page, 'volume');
  const before = await page.evaluate(() => Number(document.getElementById('volume').value));
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowLeft']) await page.keyboard.press(key);
  const after = await page.evaluate(() => Number(document.getElementById('volume').value));
  if (after !== before + 2) throw new Error(`the arrows moved the volume from ${before} to ${after}`);
  if (!(await page.evaluate(speedAsked))) throw new Error('the arrows on the slider reached the game');
}

// Less motion asked for: Steady is on, unless the player has turned it off before.
const steadiness = (kept, expected) => async (page) => {
  await until(page, 'the speed question', speedAsked);
  const steady = await page.evaluate(() => document.getElementById('steady').checked);
  if (steady !== expected) throw new Error(`Steady is ${steady ? 'on' : 'off'} with ${kept === null ? 'nothing' : kept} kept`);
  const capture = () => document.getElementById('screen').toDataURL();
  await until(page, 'the question drawn', () => window.zumidoxPage.drawn());
  const first = await page.evaluate(capture);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  if (expected && (await page.evaluate(capture)) !== first) throw new Error('the title moved in 1 s with Steady on');
};

// The sound device sleeps through a pause and after the end, and wakes for the game.
async function soundSleeps(page) {
  await plays(page);
  await until(page, 'a running AudioContext', () => window.zumidoxPage.soundState() === 'running');
  for (const [how, key, state] of [['paused', 'p', 'suspended'], ['going on', 'p', 'running'],
                                   ['after the end', 'Control+C', 'suspended']]) {
    if (key.startsWith('Control+')) {
      await page.keyboard.down('Control');
      await page.keyboard.press(key.slice('Control+'.length).toLowerCase());
      await page.keyboard.up('Control');
    } else {
      await page.keyboard.press(key);
    }
    await until(page, `the AudioContext ${state} ${how}`, (want) => window.zumidoxPage.soundState() === want, 10, state);
  }
  await until(page, 'the end said', () => /ended/.test(document.getElementById('status').textContent), 10);
}

// The title's tune as the device plays it, once it has begun: Shift (no key of the game's)
// lets the sound start.
async function titleTune(page) {
  await until(page, 'the page running', () => window.zumidoxPage.running());
  await page.keyboard.press('Shift');
  await until(page, 'the title\'s tune sounding', () => window.zumidoxPage.soundPeak() > 0.01 &&
    window.zumidoxPage.soundEntries().some(([start, , hz]) => hz > 0 && start <= window.zumidoxPage.tick()));
}

// In the page: the longest run of silent samples in a tap, and the longest rest of the
// entries that sound in it (a silent entry, or the time between one entry's end and the next).
function silences(samples, from, to) {
  const ticksPerSecond = 1193180;
  // Between the first sound and the last: a tune that ends in the tap ends, it does not gap.
  const heard = (x) => Math.abs(x) >= 2 / 32768;
  const first = samples.findIndex(heard);
  const last = samples.length - 1 - [...samples].reverse().findIndex(heard);
  let run = 0;
  let longest = 0;
  for (let i = first; first >= 0 && i <= last; ++i) {
    run = heard(samples[i]) ? 0 : run + 1;
    longest = Math.max(longest, run);
  }
  let rest = 0;
  const entries = window.zumidoxPage.soundEntries().filter(([start, units]) => start + units * 2048 >= from && start <= to);
  for (let i = 0; i < entries.length; ++i) {
    const [start, units, hz] = entries[i];
    const end = start + units * 2048;
    if (hz === 0) rest = Math.max(rest, end - start);
    if (i + 1 < entries.length) rest = Math.max(rest, entries[i + 1][0] - end);
  }
  return { zerosMs: longest / 48, restMs: (rest / ticksPerSecond) * 1000, entries: entries.length };
}

// A page busy for 150 ms leaves the tune as it was queued: no silence longer than its own
// rests; and the stream runs at most 40 ms behind the game's clock, the browser's audio
// graph included (the output device's own latency, beyond the page's reach, is printed).
async function stalled(page) {
  await titleTune(page);
  const tapSeconds = 0.6;
  const heard = await page.evaluate(async (silencesSource, seconds) => {
    const measure = new Function(`return (${silencesSource})`)();
    const behind = (window.zumidoxPage.soundLatency() + window.zumidoxPage.soundDeviceLatency()[0]) * 1193180;
    const from = window.zumidoxPage.tick() - behind;
    const tapped = window.zumidoxPage.soundTap(seconds);
    await new Promise((resolve) => setTimeout(resolve, 150));
    const busyUntil = performance.now() + 150;
    while (performance.now() < busyUntil) {
      // the page's main thread busy
    }
    return measure(await tapped, from, from + seconds * 1193180);
  }, silences.toString(), tapSeconds);
  const latency = await page.evaluate(() => window.zumidoxPage.soundLatency());
  const [graph, output] = await page.evaluate(() => window.zumidoxPage.soundDeviceLatency());
  const behind = latency + graph;
  console.log(`     stalled 150 ms: longest silence ${heard.zerosMs.toFixed(1)} ms, the tune's longest rest ` +
              `${heard.restMs.toFixed(1)} ms over ${heard.entries} entries; sound ${(behind * 1000).toFixed(1)} ms ` +
              `after its tick (the stream ${(latency * 1000).toFixed(1)}, the audio graph ${(graph * 1000).toFixed(1)}), ` +
              `then the output device's ${(output * 1000).toFixed(1)} ms`);
  if (heard.entries === 0) throw new Error('no entry of the tune sounded in the tap');
  // A fade's 5 ms either side of a rest belongs to it.
  if (heard.zerosMs > heard.restMs + 10) throw new Error(`a gap of ${heard.zerosMs.toFixed(1)} ms in the sound`);
  if (behind > 0.040) throw new Error(`the sound comes ${(behind * 1000).toFixed(1)} ms after its tick`);
}

// Volume 50 sounds 20 dB below 100, as --volume does.
async function volumeScale(page) {
  await titleTune(page);
  const peaks = {};
  for (const volume of [50, 100]) {
    peaks[volume] = await page.evaluate(async (v) => {
      window.zumidoxPage.setVolume(v);
      await window.zumidoxPage.soundTap(0.02);  // the ramp to the new loudness
      const samples = await window.zumidoxPage.soundTap(0.25);
      return samples.reduce((peak, x) => Math.max(peak, Math.abs(x)), 0);
    }, volume);
  }
  const db = 20 * Math.log10(peaks[50] / peaks[100]);
  console.log(`     volume 50 against 100: ${db.toFixed(2)} dB`);
  if (!(Math.abs(db + 20.2) < 0.6)) throw new Error(`volume 50 is ${db.toFixed(2)} dB against 100, not -20.2`);
}

// A replay's place in seconds and its speed, from the status line ("Replaying 1:05  x2: ...").
async function replayPlace(page) {
  const text = await page.evaluate(() => document.getElementById('status').textContent);
  const found = /(\d+):(\d\d)  x([\d.]+)/.exec(text);
  return found ? { seconds: Number(found[1]) * 60 + Number(found[2]), speed: Number(found[3]), text } : { text };
}

// The viewer's keys on a replay of the corpus's won game: speeds from x0.5 to x8, jumps of
// 10 s on and back, steps on and back at the pause, the end.
async function replayKeys(page) {
  await until(page, 'the speed question', speedAsked);
  await (await page.$('#open')).uploadFile(path.join(__dirname, '..', '..', 'corpus', 'won-medium-colour.script'));
  await until(page, 'the replay', () => /Replaying \d+:\d\d  x1/.test(document.getElementById('status').textContent));
  await page.focus('#screen');
  for (const [keys, speed] of [[['+'], 2], [['+', '+', '+'], 8], [['-', '-', '-', '-', '-'], 0.5], [['+'], 1]]) {
    for (const key of keys) await page.keyboard.press(key);
    await until(page, `x${speed} after ${keys.join(' ')}`, (want) => document.getElementById('status').textContent
      .includes(`x${want}:`), 10, String(speed));
  }
  await until(page, 'the replay 12 s in', () => / 0:1[2-9]  x1/.test(document.getElementById('status').textContent), 30);
  for (const [key, least, most] of [['ArrowRight', 9, 12], ['ArrowLeft', -11, -8]]) {
    const before = (await replayPlace(page)).seconds;
    await page.keyboard.press(key);
    // The status line tells the landing at the page's next frame, not at the key; the time
    // going on meanwhile moves it by a second or so.
    const after = await until(page, `the replay after ${key}`, (was) => {
      const found = / (\d+):(\d\d)  x1:/.exec(document.getElementById('status').textContent);
      const seconds = found && Number(found[1]) * 60 + Number(found[2]);
      return Math.abs(seconds - was) >= 5 && seconds;
    }, 20, before);
    const moved = after - before;
    if (moved < least || moved > most) throw new Error(`${key} moved the replay from ${before} s to ${after} s`);
  }
  await page.keyboard.press('p');
  await until(page, 'the replay paused', () => /Paused .*\. steps/.test(document.getElementById('status').textContent), 10);
  // Two steps on, then one back: the screen of the first step again.
  const steps = [];
  for (const key of ['.', '.']) {
    const from = await page.evaluate(() => window.zumidoxPage.tick());
    await page.keyboard.press(key);
    await until(page, 'a step, then held again', (t) => window.zumidoxPage.paused() && window.zumidoxPage.tick() > t &&
      /Paused/.test(document.getElementById('status').textContent), 10, from);
    steps.push(await page.evaluate(() => window.zumidoxPage.screenText()));
  }
  if (steps[1] === steps[0]) throw new Error('the second step changed nothing on the screen');
  await page.keyboard.press(',');
  await until(page, 'a step back, then held again', (first) => window.zumidoxPage.paused() &&
    window.zumidoxPage.screenText() === first, 10, steps[0]);
  await page.keyboard.press('q');
  await until(page, 'the replay ended by q', () => /ended/.test(document.getElementById('status').textContent), 10);
}

// After one visit the page plays with the network cut: its own server gone, the tab offline.
async function offline(page, cut) {
  await until(page, 'the speed question', speedAsked);
  await until(page, 'the page kept for offline play', async () => {
    const kept = await caches.open('zumidox-page');
    return navigator.serviceWorker.controller !== null && (await kept.match('zumidox.wasm')) !== undefined;
  });
  await cut();
  await page.reload();
  await until(page, 'the speed question offline', speedAsked);
}

const phone = { width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const phoneLandscape = { width: 844, height: 390, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const cases = [
  { name: 'phone in portrait, touch only', group: 'touch', viewport: phone, run: touchGame },
  { name: 'phone in landscape, touch only', group: 'touch', viewport: phoneLandscape, run: touchGame },
  // The longest of the page's cases first, so that it ends with the others.
  { name: 'a replay watched with the viewer\'s keys', run: replayKeys },
  { name: '1280x800: the canvas fills its room', viewport: { width: 1280, height: 800 }, run: fills(0.9) },
  { name: '500x400: nothing outside the window', viewport: { width: 500, height: 400 }, run: fills(0.5) },
  { name: '390x844: nothing outside the window', viewport: phone, run: fills(0.9) },
  { name: '844x390: nothing outside the window', viewport: phoneLandscape, run: fills(0.9) },
  { name: 'site data blocked: the game plays', before: blockStorage, run: async (page) => {
    await plays(page);
    await says(/site data/)(page);
  } },
  { name: 'the wasm missing', missing: 'zumidox.wasm', run: says(/zumidox\.wasm.*could not be loaded/) },
  { name: 'the wasm damaged', damaged: 'zumidox.wasm', run: says(/zumidox\.wasm.*damaged/) },
  { name: 'the script missing', missing: 'zumidox.js', run: says(/zumidox\.js.*could not be loaded/) },
  { name: 'the sound worklet missing: the game plays', missing: 'sound_worklet.js', run: async (page) => {
    await plays(page);
    await says(/sound could not start/)(page);
  } },
  { name: 'opened from a file', file: true, run: says(/cannot run from a file/) },
  { name: 'keyboard: Tab to Mute, Space mutes', run: tabToMute },
  { name: 'keyboard: Tab to Volume, the arrows move it', run: tabToVolume },
  { name: 'keyboard: the browser keeps its keys', run: keysKept },
  { name: 'less motion: Steady on, the title still', motion: 'reduce', run: steadiness(null, true) },
  { name: 'less motion, Steady turned off before', motion: 'reduce', kept: { steady: 'false' },
    run: steadiness('false', false) },
  { name: 'the sound asleep while paused and after the end', run: soundSleeps },
  { name: 'offline after one visit', ownServer: true, run: offline },
  { name: 'sound: the page stalled 150 ms', group: 'sound', run: stalled },
  { name: 'sound: volume 50 against 100', group: 'sound', run: volumeScale },
];

async function runCase(browser, base, testCase) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  // A case that cuts the network, or whose site lacks a file, has a server of its own.
  const altered = testCase.missing || testCase.damaged;
  const own = testCase.ownServer || altered ? await serve(pageDir, testCase) : null;
  if (own) base = `http://127.0.0.1:${own.address().port}`;
  const cut = async () => {
    own.closeAllConnections();
    own.close();
    await page.setOfflineMode(true);
  };
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  try {
    if (testCase.viewport) await page.setViewport(testCase.viewport);
    if (testCase.motion) await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: testCase.motion }]);
    if (testCase.before) await page.evaluateOnNewDocument(testCase.before);
    if (testCase.kept) {
      await page.evaluateOnNewDocument((kept) => {
        for (const [name, value] of Object.entries(kept)) localStorage.setItem(`zumidox.${name}`, value);
      }, testCase.kept);
    }
    await page.goto(testCase.file ? `file://${path.resolve(pageDir)}/index.html` : `${base}/index.html`);
    await testCase.run(page, cut);
    const expected = altered || testCase.file;
    if (problems.length > 0 && !expected) throw new Error(`errors in the page: ${problems.join('; ')}`);
  } finally {
    await context.close();
    if (own) own.close();
  }
}

// The sound's cases measure the stream in real time: one at a time.
const sideBySide = group === 'sound' ? 1 : 8;

async function main() {
  const server = await serve(pageDir);
  const base = `http://127.0.0.1:${server.address().port}`;
  const { browser, close } = await launch(chromium);
  const chosen = cases.filter((testCase) => (testCase.group || 'page') === group);
  const failures = [];
  const runNext = async () => {
    for (let testCase = chosen.shift(); testCase; testCase = chosen.shift()) {
      const began = Date.now();
      try {
        await runCase(browser, base, testCase);
        console.log(`ok   ${testCase.name} (${((Date.now() - began) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failures.push(testCase.name);
        console.log(`FAIL ${testCase.name}: ${e.message}`);
      }
    }
  };
  try {
    await Promise.all(Array.from({ length: sideBySide }, runNext));
  } finally {
    await close();
    server.close();
  }
  if (failures.length > 0) {
    console.error(`FAILED: ${failures.join(', ')}`);
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(`FAILED: ${e.stack}`);
  process.exit(1);
});

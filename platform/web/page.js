// SPDX-License-Identifier: MIT
'use strict';
// The page around the game: it starts games, hands them the keys, swipes and taps, draws the
// screen whenever the game waits (and at the blink's flips), plays the sound, holds the game
// while the tab is hidden or the window has lost focus, says what the game waits for, and
// keeps the record of the game for download; a record opened or dropped replays.

const recordPath = '/zumidox.record';
const replayFolder = '/replays';  // records to replay are kept under their own names
// The VGA blinks every 16 frames of its 70 Hz text mode: shown, then hidden, 0.23 s each.
const blinkHalfMs = (16 * 1000) / 70.086;
// How far a finger moves on the screen, in CSS pixels, before its move is a swipe.
const swipeReach = 24;

const elements = {
  canvas: document.getElementById('screen'),
  stage: document.getElementById('stage'),
  status: document.getElementById('status'),
  notice: document.getElementById('notice'),
  pause: document.getElementById('pause'),
  mute: document.getElementById('mute'),
  volume: document.getElementById('volume'),
  steady: document.getElementById('steady'),
  mono: document.getElementById('mono'),
  pad: document.getElementById('pad'),
  open: document.getElementById('open'),
  more: document.getElementById('more'),
  taps: document.getElementById('taps'),
  answers: document.getElementById('answers'),
  arrows: document.getElementById('arrows'),
};

const screen = new ScreenCanvas(elements.canvas);
const state = {
  running: false,
  replaying: false,
  paused: false,    // by the player, or by a hidden tab or a lost focus, until a key
  hidden: document.hidden,
  ready: false,     // the WebAssembly is running
  dirty: true,      // the game has waited since the last drawing
  frameAsked: false,
  blinkShown: true,
  pauseUnsaid: false,  // a new game has not been told yet whether it is held
  next: null,       // what to play once the running game has ended: {replay: name or null}
  asking: null,     // the question on the screen: 'speed', 'replay' or null
  firstFrameMs: null,
};
const sound = new Sound();  // its device starts at the first key or tap, as browsers want
let soundStarted = false;
// How often the page reads the game's clock out to the sound device, at most.
const clockReadingMs = 250;
let clockReadAt = -Infinity;

// ---- what the page says ----

// Problems that stay said (site data blocked, no sound), each under its own name.
const notices = new Map();
function notify(name, text) {
  if (text) notices.set(name, text);
  else notices.delete(name);
  elements.notice.textContent = [...notices.values()].join(' ');
}

function say(text) {
  if (elements.status.textContent !== text) elements.status.textContent = text;
}

const touchFirst = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

// What the game waits for, said in the status line (a live region) whenever it changes.
function sayWhatWaits() {
  if (!state.running) {
    say('The game has ended: Enter or New game plays again.');
  } else if (state.paused) {
    const step = state.replaying ? ` ${replayPosition()}: . steps, , steps back, ` : ': ';
    say(`Paused${step}p goes on, m turns the sound ${muted() ? 'on' : 'off'}, q quits.`);
  } else if (state.replaying) {
    say(`Replaying ${replayPosition()}: - + speed, arrows 10 s, p pauses, q ends.`);
  } else if (state.asking === 'speed') {
    say('Choose the speed: 1 slow, 2 medium, 3 fast.');
  } else if (state.asking === 'replay') {
    say('Play again? y or n.');
  } else {
    say(touchFirst ? 'Swipe on the screen to steer.' : 'Arrow keys steer, p pauses, Ctrl+M mutes.');
  }
  showTaps();
}

// Where a replay stands and at what speed: "0:15  x2".
function replayPosition() {
  return state.ready ? Module.UTF8ToString(Module._zumidox_replay_position()).replace(/ +paused$/, '') : '';
}

// ---- settings that stay for the next visit ----

// A browser that blocks site data throws at the first touch of localStorage: the settings
// then last for the visit only.
const storage = (() => {
  try {
    const s = window.localStorage;
    s.getItem('zumidox.steady');
    return s;
  } catch (e) {
    notify('storage', 'This browser blocks site data for this page, so your settings last only for this visit.');
    return null;
  }
})();

function keptSetting(name) {
  try {
    return storage ? storage.getItem(`zumidox.${name}`) : null;
  } catch (e) {
    return null;
  }
}

function keepSetting(name, value) {
  try {
    if (storage) storage.setItem(`zumidox.${name}`, value);
  } catch (e) {
    // full or blocked since: the setting lasts for the visit
  }
}

// ---- drawing ----

function fitScreen() {
  if (screen.fit(elements.stage.clientWidth, elements.stage.clientHeight)) askFrame();
}

// The screen is drawn while the game goes on; a paused, finished or hidden game draws only
// what changes and lets the blink stand.
function animating() {
  return state.ready && state.running && !state.paused && !state.hidden;
}

function askFrame() {
  state.dirty = true;
  if (!state.frameAsked) {
    state.frameAsked = true;
    requestAnimationFrame(frame);
  }
}

function frame(now) {
  state.frameAsked = false;
  if (!state.ready) return;
  const steady = elements.steady.checked;
  const blinkShown = steady || !animating() || Math.floor(now / blinkHalfMs) % 2 === 0;
  if (state.dirty || blinkShown !== state.blinkShown) {
    const at = Module._zumidox_looks(blinkShown ? 1 : 0, steady ? 1 : 0);
    if (at !== 0) {
      const bytes = ScreenCanvas.rows * ScreenCanvas.columns * ScreenCanvas.lookBytes;
      screen.draw(Module.HEAPU8.subarray(at, at + bytes));
      if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
    }
    if (state.dirty) noteQuestion();
    if (state.replaying) sayWhatWaits();  // the replay's time goes on
    state.dirty = false;
    state.blinkShown = blinkShown;
  }
  if (animating() && !steady) {
    state.frameAsked = true;
    requestAnimationFrame(frame);
  }
}

// The question on the screen, from its text: the title's speed question or the end's.
function noteQuestion() {
  const text = state.running ? Module.UTF8ToString(Module._zumidox_screen_text()) : '';
  const asking = /Choose speed of game/.test(text) ? 'speed' : /Play again\?\?\?/.test(text) ? 'replay' : null;
  if (asking === state.asking) return;
  state.asking = asking;
  sayWhatWaits();
}

// ---- the game ----

function wake() {
  Module.zumidoxWake();
}

// Hands the game a key by its name in a record ("up", "pad2", "y", "break").
function press(name) {
  Module.stringToUTF8(name, Module._zumidox_key_name(), 16);
  Module._zumidox_press();
  wake();
}

// The sound device keeps the game's clock from the page's readings of it.
function readClock() {
  clockReadAt = performance.now();
  sound.clock(Module._zumidox_tick(), state.running && !state.paused && !state.hidden ? Module._zumidox_rate() : 0);
}

function applyPause() {
  Module._zumidox_pause(state.paused || state.hidden ? 1 : 0);
  readClock();
  elements.pause.setAttribute('aria-pressed', String(state.paused));
  holdSound();
  sayWhatWaits();
  askFrame();
  wake();
}

// replay: the name of a record in the replay folder, or null for a new game.
async function play(replay) {
  state.running = true;
  state.replaying = replay !== null;
  state.paused = false;
  state.asking = null;
  state.pauseUnsaid = true;  // a game started in a hidden tab stands still from its first wait
  sayWhatWaits();
  holdSound();
  sound.call('reset');
  clockReadAt = -Infinity;  // the new game's clock is read out at its first wait
  const status = await Module.ccall('zumidox_play', 'number', ['number', 'string'],
                                    [elements.mono.checked ? 1 : 0, replay || ''], { async: true });
  state.running = false;
  readClock();
  const next = state.next;
  state.next = null;
  if (next) return play(next.replay);
  state.asking = null;
  elements.pause.setAttribute('aria-pressed', 'false');
  sayWhatWaits();
  holdSound();
  askFrame();
  return status;
}

// Starts the replay of a record (by name), or a new game (null), now or once the game that
// runs has ended.
function playNext(replay) {
  if (!state.running) {
    play(replay);
    return;
  }
  state.next = { replay };
  Module._zumidox_leave();
  wake();
}

function togglePause() {
  if (!state.running) return;
  state.paused = !state.paused;
  applyPause();
}

function holdForAWhile() {
  if (!state.running || state.paused) return;
  state.paused = true;
  applyPause();
}

function quit() {
  Module._zumidox_leave();
  wake();
}

function muted() {
  return elements.mute.getAttribute('aria-pressed') === 'true';
}

function toggleMute() {
  elements.mute.setAttribute('aria-pressed', String(!muted()));
  sound.setLoudness(loudness());
  sayWhatWaits();
}

// ---- keys ----

// The game's name for a key, or null for one that is not the game's. The function keys keep
// their browser meanings (the game's rules ignore them), and so do the browser's shortcuts.
function gameKey(event) {
  const pad = { Numpad8: 'pad8', Numpad4: 'pad4', Numpad6: 'pad6', Numpad2: 'pad2' }[event.code];
  if (pad) return pad;
  if (event.altKey || event.metaKey) return null;  // Alt+Left goes back, and so on
  // The arrows steer with Shift or Ctrl too, as in the terminal.
  const arrow = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right' }[event.key];
  if (arrow) return arrow;
  if (event.ctrlKey && (event.key === 'c' || event.key === 'C' || event.key === 'Cancel')) return 'break';
  if (event.ctrlKey) return null;
  const named = { Enter: 'enter', Escape: 'esc', ' ': 'space', '#': 'hash' }[event.key];
  if (named) return named;
  if (event.key.length === 1 && event.key >= '!' && event.key <= '~') return event.key;
  return null;
}

// The keys of the page itself, as in the terminal: p (or Pause) pauses; while paused, m
// mutes and q quits. True when the key was taken.
function pageKey(event, letter) {
  if ((event.key === 'Pause' && !event.ctrlKey) || letter === 'p') {
    togglePause();
  } else if (event.ctrlKey && !event.altKey && !event.metaKey && (event.key === 'm' || event.key === 'M')) {
    toggleMute();
  } else if (state.running && state.paused && letter === 'm') {
    toggleMute();
  } else if (state.running && state.paused && letter === 'q') {
    quit();
  } else if (state.running && state.paused && state.replaying && (letter === '.' || letter === ',')) {
    press(letter);  // a step on or back: to the end of the face's next or last step, then held
    state.paused = false;
    applyPause();
  } else {
    return false;
  }
  return true;
}

document.addEventListener('keydown', (event) => {
  if (!state.ready) return;
  // The toolbar's controls keep their keys: Tab, Enter, Space and the arrows work them.
  const target = event.target;
  if (target !== document.body && target !== elements.canvas && target !== document.documentElement) return;
  startSound();
  const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
  const letter = plain && event.key.length === 1 ? event.key.toLowerCase() : '';
  if (pageKey(event, letter)) {
    event.preventDefault();
    return;
  }
  if (state.running && state.paused) return;  // the pause takes its own keys only
  const name = gameKey(event);
  if (name === null) return;
  if (!state.running) {
    if (name !== 'enter') return;
    playNext(null);
  } else {
    press(name);
  }
  event.preventDefault();
});

// ---- touch ----

// A swipe on the screen is one press of the arrow in its direction; a finger that goes on
// moving steers again once it turns.
const swipe = { id: null, x: 0, y: 0, last: null };
elements.stage.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'mouse') return;
  swipe.id = event.pointerId;
  swipe.x = event.clientX;
  swipe.y = event.clientY;
  swipe.last = null;
  showTaps(true);
  startSound();
});
elements.stage.addEventListener('pointermove', (event) => {
  if (event.pointerId !== swipe.id) return;
  event.preventDefault();
  const dx = event.clientX - swipe.x;
  const dy = event.clientY - swipe.y;
  if (Math.max(Math.abs(dx), Math.abs(dy)) < swipeReach) return;
  const way = Math.abs(dx) > Math.abs(dy) ? (dx < 0 ? 'left' : 'right') : dy < 0 ? 'up' : 'down';
  swipe.x = event.clientX;
  swipe.y = event.clientY;
  if (way === swipe.last) return;
  swipe.last = way;
  if (state.running && !state.paused) press(way);
});
for (const end of ['pointerup', 'pointercancel']) {
  elements.stage.addEventListener(end, (event) => {
    if (event.pointerId === swipe.id) swipe.id = null;
  });
}

// The keys a question needs, under the screen.
const answerKeys = {
  speed: [['1', '1 slow'], ['2', '2 medium'], ['3', '3 fast']],
  replay: [['y', 'y: yes'], ['n', 'n: no']],
};
let tapsSeen = touchFirst;
function showTaps(touched = false) {
  tapsSeen = tapsSeen || touched;
  const shown = !elements.taps.hidden;
  elements.taps.hidden = !tapsSeen;
  elements.arrows.hidden = !elements.pad.checked;
  const keys = !state.running ? [['new', 'New game']] : state.paused ? [] : answerKeys[state.asking] || [];
  const wanted = keys.map(([key]) => key).join(' ');
  if (elements.answers.dataset.keys !== wanted) {
    elements.answers.dataset.keys = wanted;
    elements.answers.replaceChildren(...keys.map(([key, label]) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = key;
      button.textContent = label;
      return button;
    }));
  }
  if (shown === elements.taps.hidden) fitScreen();
}

// ---- sound ----

function loudness() {
  return muted() || !state.ready ? 0 : Module._zumidox_gain(Number(elements.volume.value));
}

// Sound sleeps while nothing can sound: a pause, a finished game, a hidden tab.
function holdSound() {
  sound.setHeld(!state.running || state.paused || state.hidden);
}

async function startSound() {
  holdSound();
  if (soundStarted) return;
  soundStarted = true;
  try {
    await sound.start(loudness());
    holdSound();
  } catch (e) {
    notify('sound', `The sound could not start in this browser (${e.message || e}), so the game plays without it.`);
  }
}

// ---- records ----

function downloadRecord() {
  let text;
  try {
    text = Module.FS.readFile(recordPath);
  } catch (e) {
    say('No game has been recorded yet.');
    return;
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = `zumidox-${new Date().toISOString().replace(/[:.]/g, '-')}.record`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// A record that cannot be replayed is refused, and the game that runs goes on.
async function replayFile(file) {
  if (!file || !state.ready) return;
  const FS = Module.FS;
  if (FS.cwd() !== replayFolder) {
    FS.mkdir(replayFolder);
    FS.chdir(replayFolder);  // a message about the record names it as the visitor knows it
  }
  const nameRoom = 1024;
  if (new TextEncoder().encode(file.name).length >= nameRoom) {
    notify('record', 'That record\'s name is too long to replay: rename it, then open it again.');
    return;
  }
  FS.writeFile(file.name, new Uint8Array(await file.arrayBuffer()));
  Module.stringToUTF8(file.name, Module._zumidox_record_name(), nameRoom);
  const fault = Module.UTF8ToString(Module._zumidox_record_fault());
  if (fault) {
    FS.unlink(file.name);
    notify('record', `That record cannot be replayed: ${fault}.`);
    return;
  }
  notify('record', '');
  playNext(file.name);
}

// ---- the page ----

// A control's action; a click with the mouse gives the keys back to the screen, while one
// made with the keyboard leaves the focus where the player put it.
function bind(element, handler) {
  element.addEventListener('click', (event) => {
    if (!state.ready) return;
    startSound();
    handler(event);
    if (event.detail > 0) elements.canvas.focus({ preventScroll: true });
  });
}

const actions = {
  break: () => state.running && press('break'),
  pause: togglePause,
  mute: toggleMute,
  new: () => playNext(null),
  download: downloadRecord,
  full: () => (document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen())
    .catch((e) => notify('full', `The browser refused the full screen (${e.message}).`)),
};
const full = document.getElementById('full');
full.hidden = !document.fullscreenEnabled;
document.addEventListener('fullscreenchange', () => full.setAttribute('aria-pressed', String(!!document.fullscreenElement)));
for (const name of ['break', 'pause', 'mute', 'new', 'download', 'full']) bind(document.getElementById(name), actions[name]);
bind(elements.taps, (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  if (button.dataset.action) actions[button.dataset.action]();
  else if (button.dataset.key === 'new') actions.new();
  else if (state.running && !state.paused) press(button.dataset.key);
});
elements.volume.addEventListener('input', () => sound.setLoudness(loudness()));
elements.open.addEventListener('change', async () => {
  await replayFile(elements.open.files[0]);
  elements.open.value = '';  // the same file chosen again replays again
});
elements.steady.addEventListener('change', askFrame);
elements.pad.addEventListener('change', () => showTaps());
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  replayFile(event.dataTransfer.files[0]);
});
// A tab hidden, or a window that has lost the focus, holds the game until the player goes on.
document.addEventListener('visibilitychange', () => {
  state.hidden = document.hidden;
  if (state.hidden && state.running && !state.pauseUnsaid) state.paused = true;
  if (state.running) applyPause();
  holdSound();
});
window.addEventListener('blur', holdForAWhile);

// A player who asks for less motion gets Steady until choosing otherwise.
const lessMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
for (const [element, property] of [[elements.steady, 'checked'], [elements.mono, 'checked'],
                                   [elements.pad, 'checked'], [elements.volume, 'value']]) {
  const kept = keptSetting(element.id);
  if (kept !== null) element[property] = property === 'checked' ? kept === 'true' : kept;
  else if (element === elements.steady) element.checked = lessMotion;
  element.addEventListener('change', () => keepSetting(element.id, String(element[property])));
}

// The settings fold behind a button on a narrow window.
const wide = window.matchMedia('(min-width: 62em)');
const unfold = () => {
  elements.more.open = wide.matches;
  fitScreen();
};
wide.addEventListener('change', unfold);
elements.more.addEventListener('toggle', fitScreen);
unfold();
new ResizeObserver(fitScreen).observe(elements.stage);

Module.zumidoxWaiting = () => {
  askFrame();
  if (performance.now() - clockReadAt >= clockReadingMs) readClock();
  if (state.pauseUnsaid) {
    state.pauseUnsaid = false;
    applyPause();
  }
};
Module.zumidoxWake = () => {};
Module.zumidoxSound = (kind, a, b, c) => {
  sound.call(kind, a, b, c);
  if (kind === 'speed' || kind === 'land') clockReadAt = -Infinity;  // read out at the next wait
};
Module.zumidoxHeld = () => {
  state.paused = true;
  applyPause();
};
// Before the game runs, what goes wrong is told as a sentence; the details go to the console.
Module.printErr = (text) => {
  if (!state.ready) console.warn(text);
  else notify('record', text);
};
function cannotStart(text) {
  notify('start', text);
  say('The game cannot start.');
}
const fromFile = 'This page cannot run from a file: serve its folder over HTTP (for example with ' +
                 '"python3 -m http.server" there) and open it at that address.';
// Most browsers refuse a page from a file its WebAssembly: said at once, unsaid if it runs.
if (location.protocol === 'file:') cannotStart(fromFile);
Module.onAbort = () => {
  if (state.ready) return cannotStart('The game stopped on an error: reload the page to play again.');
  if (location.protocol === 'file:') return cannotStart(fromFile);
  cannotStart('The game\'s program (zumidox.wasm) could not be loaded or is damaged: reload the page; ' +
              'if that does not help, the site lacks a whole copy of it.');
};
window.zumidoxMissing = (name) =>
  cannotStart(`The game's script (${name}) could not be loaded: reload the page, or check that the site has it.`);
Module.onRuntimeInitialized = () => {
  state.ready = true;
  notify('start', '');
  fitScreen();
  askFrame();
  play(null);
};

// The page kept for offline play, where the browser can.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('offline.js').catch((e) => console.warn(`no offline copy: ${e.message}`));
}

// What tests look at: the screen's text, the game's clock, the sound's state.
// Not before the runtime is ready: newer Emscripten binds an export at its first call, and
// one made too early binds it to nothing for good.
window.zumidoxPage = {
  screenText: () => (state.ready ? Module.UTF8ToString(Module._zumidox_screen_text()) : ''),
  tick: () => (state.ready ? Module._zumidox_tick() : 0),
  soundState: () => sound.state(),
  soundPeak: () => sound.peak,
  soundLatency: () => sound.latency,  // the stream's own, in seconds
  // The browser's own: its audio graph's, and the output device's beyond it, in seconds.
  soundDeviceLatency: () => (sound.context ? [sound.context.baseLatency, sound.context.outputLatency || 0] : null),
  soundTap: (seconds) => sound.tap(seconds),
  soundEntries: () => sound.recent,
  setVolume: (volume) => {
    elements.volume.value = String(volume);
    sound.setLoudness(loudness());
  },
  firstFrameMs: () => state.firstFrameMs,
  running: () => state.running,
  paused: () => state.paused,
  drawn: () => !state.dirty,  // the canvas shows the screen as the game last left it
};

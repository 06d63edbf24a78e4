// SPDX-License-Identifier: MIT
'use strict';
// The page around the game: it starts games, hands them the keys, draws the screen whenever
// the game waits (and at the blink's flips), plays the sound, pauses the game while the tab
// is hidden, and keeps the record of the game for download; a record opened or dropped replays.

const recordPath = '/zumidox.record';
const replayFolder = '/replays';  // records to replay are kept under their own names
// The VGA blinks every 16 frames of its 70 Hz text mode: shown, then hidden, 0.23 s each.
const blinkHalfMs = (16 * 1000) / 70.086;

const elements = {
  canvas: document.getElementById('screen'),
  status: document.getElementById('status'),
  pause: document.getElementById('pause'),
  mute: document.getElementById('mute'),
  volume: document.getElementById('volume'),
  steady: document.getElementById('steady'),
  mono: document.getElementById('mono'),
  open: document.getElementById('open'),
};

const screen = new ScreenCanvas(elements.canvas);
const state = {
  running: false,
  replaying: false,
  paused: false,    // by the player
  hidden: document.hidden,
  ready: false,     // the WebAssembly is running
  dirty: true,      // the game has waited since the last drawing
  pauseUnsaid: false,  // a new game has not been told yet whether it is held
  next: null,       // what to play once the running game has ended: {replay: name or null}
  firstFrameMs: null,
};
let sound = null;   // made at the first key or click, as browsers want

function say(text) {
  elements.status.textContent = text;
}

// ---- the game ----

function fitScreen() {
  const bar = document.getElementById('bar').getBoundingClientRect().height;
  if (screen.fit(window.innerWidth - 16, window.innerHeight - bar - 24)) state.dirty = true;
}

function frame(now) {
  const steady = elements.steady.checked;
  const blinkShown = steady || Math.floor(now / blinkHalfMs) % 2 === 0;
  if (state.dirty || blinkShown !== state.blinkShown) {
    const at = Module._zumidox_looks(blinkShown ? 1 : 0, steady ? 1 : 0);
    if (at !== 0) {
      const bytes = ScreenCanvas.rows * ScreenCanvas.columns * ScreenCanvas.lookBytes;
      screen.draw(Module.HEAPU8.subarray(at, at + bytes));
      if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
    }
    state.dirty = false;
    state.blinkShown = blinkShown;
  }
  requestAnimationFrame(frame);
}

function wake() {
  Module.zumidoxWake();
}

// Hands the game a key by its name in a record ("up", "pad2", "f10", "y", "break").
function press(name) {
  Module.stringToUTF8(name, Module._zumidox_key_name(), 16);
  Module._zumidox_press();
  wake();
}

function applyPause() {
  Module._zumidox_pause(state.paused || state.hidden ? 1 : 0);
  elements.pause.setAttribute('aria-pressed', String(state.paused));
  if (state.running) say(state.paused ? pausedText() : state.hidden ? '' : playingText());
  wake();
}

function playingText() {
  return state.replaying ? 'Replaying a record: q or Esc ends it, p pauses.' : 'Arrow keys steer, p pauses, Ctrl+M mutes.';
}

function pausedText() {
  return `Paused: p goes on, m turns the sound ${muted() ? 'on' : 'off'}, q quits.`;
}

// replay: the name of a record in the replay folder, or null for a new game.
async function play(replay) {
  state.running = true;
  state.replaying = replay !== null;
  state.paused = false;
  state.pauseUnsaid = true;  // a game started in a hidden tab stands still from its first wait
  say(playingText());
  const status = await Module.ccall('zumidox_play', 'number', ['number', 'string'],
                                    [elements.mono.checked ? 1 : 0, replay || ''], { async: true });
  state.running = false;
  state.dirty = true;
  const next = state.next;
  state.next = null;
  if (next) return play(next.replay);
  if (!elements.status.dataset.error) say('The game has ended: Enter or New game plays again.');
  delete elements.status.dataset.error;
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

// ---- keys ----

// The game's name for a key, or null for one that is not the game's.
function gameKey(event) {
  const pad = { Numpad8: 'pad8', Numpad4: 'pad4', Numpad6: 'pad6', Numpad2: 'pad2' }[event.code];
  if (pad) return pad;
  // The arrows steer with Shift or Ctrl too, as in the terminal.
  const arrow = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right' }[event.key];
  if (arrow) return arrow;
  if (event.ctrlKey && (event.key === 'c' || event.key === 'C' || event.key === 'Cancel')) return 'break';
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  const named = { Enter: 'enter', Escape: 'esc', ' ': 'space', '#': 'hash' }[event.key];
  if (named) return named;
  if (/^F([1-9]|10)$/.test(event.key)) return event.key.toLowerCase();
  if (event.key.length === 1 && event.key >= '!' && event.key <= '~') return event.key;
  return null;
}

function togglePause() {
  if (!state.running) return;
  state.paused = !state.paused;
  applyPause();
}

function muted() {
  return elements.mute.getAttribute('aria-pressed') === 'true';
}

function toggleMute() {
  elements.mute.setAttribute('aria-pressed', String(!muted()));
  if (sound) sound.setLoudness(loudness());
  if (state.running && state.paused) say(pausedText());
}

document.addEventListener('keydown', (event) => {
  if (!state.ready) return;
  startSound();
  const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
  const letter = plain && event.key.length === 1 ? event.key.toLowerCase() : '';
  // As in the terminal: p (or Pause) pauses; while paused, m mutes and q quits.
  if ((event.key === 'Pause' && !event.ctrlKey) || letter === 'p') {
    togglePause();
  } else if (event.ctrlKey && (event.key === 'm' || event.key === 'M')) {
    toggleMute();
  } else if (state.running && state.paused) {
    if (letter === 'm') toggleMute();
    if (letter === 'q') {
      Module._zumidox_leave();
      wake();
    }
  } else {
    const name = gameKey(event);
    if (name === null) return;
    if (!state.running) {
      if (name === 'enter') playNext(null);
    } else {
      press(name);
    }
  }
  event.preventDefault();
});

// ---- sound ----

function loudness() {
  return muted() ? 0 : Number(elements.volume.value) / 100;
}

async function startSound() {
  if (sound) {
    sound.resume();
    return;
  }
  sound = new Sound();
  await sound.start(loudness());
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

async function replayFile(file) {
  if (!file || !state.ready) return;
  const FS = Module.FS;
  if (FS.cwd() !== replayFolder) {
    FS.mkdir(replayFolder);
    FS.chdir(replayFolder);  // a message about the record names it as the visitor knows it
  }
  FS.writeFile(file.name, new Uint8Array(await file.arrayBuffer()));
  playNext(file.name);
}

// ---- the page ----

function bind(id, handler) {
  document.getElementById(id).addEventListener('click', (event) => {
    if (!state.ready) return;
    startSound();
    handler(event);
    event.currentTarget.blur();  // keys go on reaching the game, not the button
  });
}

bind('break', () => {
  if (state.running) press('break');
});
bind('pause', togglePause);
bind('mute', toggleMute);
bind('new', () => playNext(null));
bind('download', downloadRecord);
elements.volume.addEventListener('input', () => sound && sound.setLoudness(loudness()));
elements.volume.addEventListener('change', () => elements.volume.blur());  // the arrows steer again
elements.open.addEventListener('change', async () => {
  await replayFile(elements.open.files[0]);
  elements.open.value = '';  // the same file chosen again replays again
});
elements.steady.addEventListener('change', () => (state.dirty = true));
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  replayFile(event.dataTransfer.files[0]);
});
document.addEventListener('visibilitychange', () => {
  state.hidden = document.hidden;
  if (state.running) applyPause();
  if (sound) sound.setHidden(state.hidden);
});
// The settings a player chose stay for the next visit.
for (const [element, property] of [[elements.steady, 'checked'], [elements.mono, 'checked'], [elements.volume, 'value']]) {
  const kept = localStorage.getItem(`zumidox.${element.id}`);
  if (kept !== null) element[property] = property === 'checked' ? kept === 'true' : kept;
  element.addEventListener('change', () => localStorage.setItem(`zumidox.${element.id}`, String(element[property])));
}
window.addEventListener('resize', fitScreen);

Module.zumidoxWaiting = () => {
  state.dirty = true;
  if (state.pauseUnsaid) {
    state.pauseUnsaid = false;
    applyPause();
  }
};
Module.zumidoxWake = () => {};
Module.onAbort = () => say('The game could not run in this browser.');
Module.printErr = (text) => {
  elements.status.dataset.error = '1';
  say(text);
};
Module.onRuntimeInitialized = () => {
  state.ready = true;
  fitScreen();
  requestAnimationFrame(frame);
  play(null);
};

// What tests look at: the screen's text, the game's clock, the sound's state.
window.zumidoxPage = {
  screenText: () => Module.UTF8ToString(Module._zumidox_screen_text()),
  tick: () => Module._zumidox_tick(),
  soundState: () => (sound ? sound.state() : 'none'),
  soundPeak: () => (sound ? sound.peak : 0),
  firstFrameMs: () => state.firstFrameMs,
  running: () => state.running,
};

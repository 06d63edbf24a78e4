// SPDX-License-Identifier: MIT
'use strict';
// The page in headless Chromium, served from a local server: the title, a game at medium
// speed, the face steered, the sound running after the first key, the clock standing still
// while the tab is hidden or paused, a screenshot, and the game's record downloaded, replayed headless and on the page (opened); a bad record
// (dropped) refused while the replay goes on; a page loaded behind another tab held until shown.
// Usage: node browser_test.js PAGE_DIR CHROMIUM SCREENSHOT
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { serve, launch, until } = require('./harness');

const [pageDir, chromium, screenshot] = process.argv.slice(2);

// The first file in dir whose name matches, once it is whole.
async function waitForFile(dir, pattern, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  while (Date.now() < deadline) {
    const name = fs.readdirSync(dir).find((n) => pattern.test(n));
    if (name) return path.join(dir, name);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no file matching ${pattern} in ${dir} within ${seconds} s`);
}

// Where the face is on the screen's text: [row, column], 1-based.
const facePlace = () => {
  const rows = window.zumidoxPage.screenText().split('\n');
  for (let r = 0; r < rows.length; ++r) {
    const c = [...rows[r]].indexOf('\u263a');
    if (c >= 0) return [r + 1, c + 1];
  }
  return null;
};

async function main() {
  const server = await serve(pageDir);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const { browser, close } = await launch(chromium);
  let failed = false;
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(url);
    const firstFrame = await until(page, 'the first frame', () => window.zumidoxPage.firstFrameMs());
    console.log(`first frame drawn ${firstFrame.toFixed(0)} ms after the page began to load`);

    await until(page, 'the title', () => /Z U M I/.test(window.zumidoxPage.screenText()));
    await until(page, 'the speed question', () => /speed/i.test(window.zumidoxPage.screenText()));
    await page.keyboard.press('2');
    await until(page, 'the board', () => window.zumidoxPage.screenText().includes('\u2554\u2550\u2550'));
    const start = await until(page, 'the face', facePlace);
    console.log(`the face stands at row ${start[0]}, column ${start[1]}`);
    await page.keyboard.press('ArrowLeft');
    const moved = await until(page, 'the face moving left', (row, column) => {
      const place = (() => {
        const rows = window.zumidoxPage.screenText().split('\n');
        const c = [...rows[row - 1]].indexOf('\u263a');
        return c >= 0 ? c + 1 : null;
      })();
      return place !== null && place < column ? place : null;
    }, 20, start[0], start[1]);
    console.log(`the face moved left to column ${moved}`);
    const sound = await until(page, 'a running AudioContext', () =>
      window.zumidoxPage.soundState() === 'running' && window.zumidoxPage.soundState());
    console.log(`sound: the AudioContext is ${sound}`);
    const peak = await until(page, 'sound from the game', () => window.zumidoxPage.soundPeak() > 0.1 &&
      window.zumidoxPage.soundPeak());
    console.log(`sound: samples up to ${peak.toFixed(2)} of full scale reach the device`);

    // The keypad's 8 is the game's pad8 (the record below shows that it arrived).
    await page.keyboard.press('Numpad8');

    // A hidden tab, and the p key, each hold the clock still until the game goes on: a tab
    // shown again stays paused until p.
    let other = null;
    const holds = [
      ['hidden', async () => {
        other = await browser.newPage();  // another tab in front hides this one
        await other.bringToFront();
        await until(page, 'the tab hidden', () => document.visibilityState === 'hidden');
      }, async () => {
        await page.bringToFront();
        await other.close();
        await until(page, 'the tab shown', () => document.visibilityState === 'visible');
        const shownAt = await page.evaluate(() => window.zumidoxPage.tick());
        await new Promise((resolve) => setTimeout(resolve, 300));
        const later = await page.evaluate(() => window.zumidoxPage.tick());
        if (later !== shownAt) throw new Error(`the game went on by itself once shown: ${shownAt} ${later}`);
        await page.keyboard.press('p');
      }],
      ['paused with p', async () => {
        await page.keyboard.press('p');
        await until(page, 'the pause', () => /Paused/.test(document.getElementById('status').textContent));
      }, async () => {
        await page.keyboard.press('p');
      }],
    ];
    for (const [how, hold, release] of holds) {
      await hold();
      const heldAt = await page.evaluate(() => window.zumidoxPage.tick());
      const samples = [];
      for (let i = 0; i < 10; ++i) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        samples.push(await page.evaluate(() => window.zumidoxPage.tick()));
      }
      if (samples.some((t) => t !== heldAt)) throw new Error(`the clock moved while ${how}: ${heldAt} ${samples}`);
      console.log(`${how} for 1 s: the clock stood at tick ${heldAt}`);
      await release();
      await until(page, 'the clock going on', (t) => window.zumidoxPage.tick() > t, 20, heldAt);
      console.log(`${how}, then on again: the clock goes on`);
    }

    await page.screenshot({ path: screenshot });
    console.log(`screenshot: ${screenshot}`);

    // The record of the game so far, downloaded with the page's button, replays: headless
    // with every check passing, and on the page, where the face goes left as it did.
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'zumidox-downloads-'));
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.click('#download');
    const record = await waitForFile(downloads, /\.record$/);
    const headless = spawnSync(process.execPath, [path.join(pageDir, 'node', 'zumidox.js'), '--headless', '--script', record],
                               { encoding: 'utf8' });
    if (headless.status !== 0) throw new Error(`the downloaded record replays with status ${headless.status}: ${headless.stderr}`);
    console.log(`the downloaded record replays headless: ${headless.stdout.trim().split('\n').pop()}`);
    const pressed = fs.readFileSync(record, 'utf8').match(/press \S+/g) || [];
    for (const key of ['press 2', 'press left', 'press pad8'])
      if (!pressed.includes(key)) throw new Error(`the record lacks "${key}": ${pressed.join(', ')}`);
    console.log(`the record holds the keys: ${pressed.join(', ')}`);
    await (await page.$('#open')).uploadFile(record);
    await until(page, 'the replay', () => /Replaying/.test(document.getElementById('status').textContent));
    await until(page, 'the replay\'s board', () => window.zumidoxPage.screenText().includes('\u2554\u2550\u2550'));
    await until(page, 'the replayed face going left', (row, column) => {
      const c = [...window.zumidoxPage.screenText().split('\n')[row - 1]].indexOf('\u263a');
      return c >= 0 && c + 1 < column;
    }, 20, start[0], start[1]);
    console.log('the record replays on the page');
    await page.evaluate(() => {
      const dropped = new DataTransfer();
      dropped.items.add(new File(['display colour\nat 12t press nothing-such\n'], 'bad.record'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
    });
    const refusal = await until(page, 'the bad record refused', () => {
      const text = document.getElementById('notice').textContent;
      return /bad\.record:2: unknown key/.test(text) && text;
    });
    const replayAt = await page.evaluate(() => window.zumidoxPage.tick());
    await until(page, 'the replay going on after the refusal', (t) => window.zumidoxPage.running() &&
      /Replaying/.test(document.getElementById('status').textContent) && window.zumidoxPage.tick() > t, 20, replayAt);
    console.log(`a bad record dropped on the page is refused, and the replay goes on: ${refusal}`);

    // A page loaded in a tab behind another starts its game held, until it is shown.
    const behind = await browser.newPage();
    await page.bringToFront();
    behind.on('pageerror', (e) => problems.push(e.message));
    await behind.goto(url);
    await until(behind, 'the game behind', () => window.zumidoxPage.running() && window.zumidoxPage.tick() > 0);
    const behindAt = await behind.evaluate(() => window.zumidoxPage.tick());
    await new Promise((resolve) => setTimeout(resolve, 500));
    const behindLater = await behind.evaluate(() => window.zumidoxPage.tick());
    if (behindLater !== behindAt) throw new Error(`a game behind another tab runs: ${behindAt} ${behindLater}`);
    await behind.bringToFront();
    await until(behind, 'the game behind going on once shown', (t) => window.zumidoxPage.tick() > t, 20, behindAt);
    console.log(`a game loaded behind another tab stood at tick ${behindAt} until shown`);
    fs.rmSync(downloads, { recursive: true, force: true });
    if (problems.length > 0) throw new Error(`errors in the page: ${problems.join('; ')}`);
  } catch (e) {
    console.error(`FAILED: ${e.message}`);
    failed = true;
  } finally {
    await close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(`FAILED: ${e.stack}`);
  process.exit(1);
});

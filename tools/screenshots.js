// SPDX-License-Identifier: MIT
'use strict';
// The AppStream screenshots, taken from the game's own screen as the web page draws it: the
// title with the ghosts chasing the face, and the maze a moment into a game at medium speed.
// Usage: node tools/screenshots.js PAGE_DIR CHROMIUM OUT_DIR (run by tools/make-images.sh)
const path = require('path');
const { serve, launch, until } = require('../tests/platform/web/harness');

const [pageDir, chromium, outDir] = process.argv.slice(2);

async function main() {
  const server = await serve(pageDir);
  const { browser, close } = await launch(chromium);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 640 });
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    const screen = await page.$('#screen');
    // The title once the ghosts chase the face across it.
    await until(page, 'the title', () => /Z U M I[^]*\u2665/.test(window.zumidoxPage.screenText()));
    await screen.screenshot({ path: path.join(outDir, 'title.png') });
    await until(page, 'the speed question', () => /speed/i.test(window.zumidoxPage.screenText()));
    await page.keyboard.press('2');
    await until(page, 'the maze', () => window.zumidoxPage.screenText().includes('\u2554\u2550\u2550'));
    await page.keyboard.press('ArrowLeft');
    // A few dots eaten: the face has left its start for the left half of its row.
    await until(page, 'the face on its way', () => {
      const row = window.zumidoxPage.screenText().split('\n').find((r) => r.includes('\u263a'));
      return row && [...row].indexOf('\u263a') < 30;
    });
    await screen.screenshot({ path: path.join(outDir, 'maze.png') });
  } finally {
    await close();
    server.close();
  }
}

main().catch((e) => {
  console.error(`screenshots: ${e.message}`);
  process.exit(1);
});

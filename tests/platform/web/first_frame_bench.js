// SPDX-License-Identifier: MIT
'use strict';
// How soon the page shows its first frame: loads it a number of times in headless Chromium
// and prints the time from the start of loading to the first drawing of the screen.
// Usage: node first_frame_bench.js PAGE_DIR CHROMIUM [LOADS]
const { serve, launch, until } = require('./harness');

async function main() {
  const [pageDir, chromium, loads = '10'] = process.argv.slice(2);
  const server = await serve(pageDir);
  const { browser, close } = await launch(chromium);
  const times = [];
  try {
    for (let i = 0; i < Number(loads); ++i) {
      const page = await browser.newPage();
      await page.setCacheEnabled(false);  // every load fetches and compiles everything anew
      await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
      times.push(await until(page, 'the first frame', () => window.zumidoxPage.firstFrameMs()));
      await page.close();
    }
  } finally {
    await close();
    server.close();
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(0);
  console.log(`first frame over ${times.length} loads: min ${at(0)} ms, median ${at(0.5)} ms, max ${at(1)} ms`);
  console.log('(from the start of loading the page, served from 127.0.0.1, without the browser cache)');
}

main().catch((e) => {
  console.error(`first_frame_bench: ${e.message}`);
  process.exit(1);
});

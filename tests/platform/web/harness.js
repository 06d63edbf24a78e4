// SPDX-License-Identifier: MIT
'use strict';
// What the page's tests and its benchmark share: a local server for the page's folder,
// Debian's chromium in headless mode with a fresh profile, and a wait with a deadline.
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of dir on a free port of 127.0.0.1; resolves to the server. A site that
// has lost a file or holds it broken: `missing` is answered 404, `damaged` with a body that
// is not what it should be.
function serve(dir, { missing, damaged } = {}) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
    const file = path.join(dir, name);
    if (name === missing || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    if (name === damaged) response.end('not a program');
    else fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The browser and a close() that also removes its profile.
async function launch(chromium) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zumidox-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root has no sandbox
  const browser = await puppeteer.launch({
    executablePath: chromium, ignoreDefaultArgs: true, args, defaultViewport: { width: 1500, height: 900 },
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Waits until `probe` (run in the page) gives a truthy value, at most `seconds`: asked from
// here every 50 ms, so that nothing of the wait runs in the page.
async function until(page, what, probe, seconds = 20, ...args) {
  const deadline = Date.now() + seconds * 1000;
  let fault = '';
  while (Date.now() < deadline) {
    try {
      const got = await page.evaluate(probe, ...args);
      if (got) return got;
    } catch (e) {
      fault = ` (last asked: ${e.message})`;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const text = await page.evaluate(() => window.zumidoxPage && window.zumidoxPage.screenText()).catch(() => '');
  const said = await page.evaluate(() => `${document.getElementById('status').textContent} | ` +
    `${document.getElementById('notice').textContent} | running ${window.zumidoxPage.running()}, paused ` +
    `${window.zumidoxPage.paused()}, tick ${window.zumidoxPage.tick()}, ${document.visibilityState}`).catch(() => '');
  throw new Error(`${what}: not seen within ${seconds} s${fault} (the page says: ${said})\n${text}`);
}

module.exports = { serve, launch, until };

// SPDX-License-Identifier: MIT
'use strict';
// The page's service worker: every file of the page is kept once it has been fetched, so the
// page installs and plays offline after the first visit. The network comes first, so a page
// updated on the site is the one played; the kept copy answers when the network cannot.
const kept = 'zumidox-page';
const files = ['./', 'index.html', 'page.js', 'screen_canvas.js', 'sound.js', 'sound_worklet.js',
               'zumidox.js', 'zumidox.wasm', 'zumidox_sound.wasm', 'icon.svg', 'zumidox.webmanifest'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kept);
    try {
      const response = await fetch(request);
      if (response.ok) event.waitUntil(cache.put(request, response.clone()));
      return response;
    } catch (e) {
      const copy = await cache.match(request, { ignoreSearch: true });
      if (copy) return copy;
      throw e;
    }
  })());
});

// The page's service worker: the game's files of one version, kept in a
// cache named after the version, served from it first, so that the game
// starts without the network after its first visit. A new version (this
// file changes with every change of the page's files) installs in the
// background beside the running one and waits; the page tells it to take
// over while the player has not acted yet (app/web/page.js), and otherwise
// it takes over on the next load. Taking over, it deletes the caches of the
// other versions.
//
// The build writes VERSION (a hash of the page's files) and FILES.

'use strict';

const VERSION = '@PAGE_VERSION@';
const FILES = [@PAGE_FILES@];
const PREFIX = 'nekonazo-';
const CACHE = PREFIX + VERSION;

// A file of the page by its path under the worker's folder ('' for the
// folder itself: the page).
function keyOf(url) {
  const scope = new URL('./', self.location.href);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const path = url.pathname.slice(scope.pathname.length);
  return path === '' ? 'index.html' : path;
}

self.addEventListener('install', (event) => {
  // Each file asked of the server again (a file the browser holds of the
  // last version must not come into this one's); one the browser has just
  // fetched comes back as not modified, without its bytes.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
  // For the page and its tests: which version this is.
  if (event.data === 'version' && event.ports[0]) event.ports[0].postMessage(VERSION);
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const key = keyOf(new URL(request.url));
  if (key === null || !FILES.includes(key)) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key))
    .then((kept) => kept || fetch(request)));
});

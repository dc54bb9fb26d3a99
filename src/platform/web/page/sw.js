'use strict';
// Keeps the game's files, so that it plays offline once it has been loaded. A new version is a
// new cache; the old one is removed once the new one has taken over.
const cacheName = 'magicbats-@MAGICBATS_VERSION@';
const files = ['./', 'index.html', 'page.css', 'page.js', 'magicbats.js', 'magicbats.wasm',
  'magicbats.data', 'icons/magicbats-32.png', 'icons/magicbats-64.png', 'icons/magicbats-256.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('magicbats-') && n !== cacheName)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});

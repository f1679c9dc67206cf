// Keeps the game for offline play: every file of this build is cached when the worker installs,
// and served from the cache afterwards. A new build has a new version (written into BUILD by the
// build): the browser installs it beside the running one, which it then replaces, so the next
// load plays the new build.
"use strict";

const BUILD = null;  // the build writes {version, files} here
const CACHE = `crowdrun-${BUILD.version}`;

self.addEventListener("install", (event) => {
  // "no-cache": revalidated, so an unchanged file costs a 304, not a second download.
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(BUILD.files.map((f) => new Request(f, {cache: "no-cache"})));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith("crowdrun-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // ?args=... and the like name the same page.
    const cached = await cache.match(request, {ignoreSearch: request.mode === "navigate"});
    return cached || fetch(request);
  })());
});

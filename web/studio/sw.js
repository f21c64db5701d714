// The studio's service worker: its preview (a site made in the page, put in the cache under studio/preview/)
// served to the preview's frame, and every file of the site kept as it comes, so the studio works offline once
// it has been loaded.
// It is registered for the studio's own addresses (studio.html, studio/), so that the invitation's worker keeps
// the site's root; it still serves the player's files the studio loads from the root.
const Site = new URL('./', self.location).href;
const Preview = new URL('studio/preview/', Site).href;
const Kept = 'lantern-studio', Previewed = 'lantern-studio-preview';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

async function fromNetwork(request) {
  try {
    const response = await fetch(request);
    if (response.ok) await (await caches.open(Kept)).put(request, response.clone());
    return response;
  } catch (error) {
    const kept = await caches.match(request, { cacheName: Kept });
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', event => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(Site)) return;
  if (request.url.startsWith(Preview)) {
    const url = request.url.replace(/[?#].*$/, '');
    // The preview's site is served from here: its own worker, which would keep it apart, is not given out.
    if (url === `${Preview}service-worker.js`) {
      event.respondWith(new Response('', { status: 404 }));
      return;
    }
    event.respondWith(caches.open(Previewed).then(cache => cache.match(url))
      .then(found => found ?? new Response('', { status: 404 })));
  } else {
    event.respondWith(fromNetwork(request));
  }
});

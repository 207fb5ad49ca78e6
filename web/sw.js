// The site's service worker. The program shares memory between the page and its worker, which
// browsers allow only to cross-origin isolated pages; a static host that cannot send the two
// headers (python3 -m http.server sends none) gets them added here. It also keeps a copy of
// every file of the site it has served, so that the page opens offline once it was loaded.
const CACHE = 'korventa-site';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

function isolated(response) {
  if (response.status === 0) return response;  // opaque: nothing to add to
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      // The network first, so that a new version of the site is taken as soon as it is there.
      const response = await fetch(request);
      // One copy for each file: the page's options in the query make no other file.
      const url = new URL(request.url);
      if (response.ok) await cache.put(url.origin + url.pathname, response.clone());
      return isolated(response);
    } catch (error) {
      const kept = await cache.match(request, {ignoreSearch: true});
      if (kept) return isolated(kept);
      throw error;
    }
  })());
});

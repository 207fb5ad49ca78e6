// The site's service worker. The program shares memory between the page and its worker, which
// browsers allow only to cross-origin isolated pages; a static host that cannot send the two
// headers (python3 -m http.server sends none) gets them added here. It also keeps the files of
// one version of the site, so that the page opens offline once it was loaded.
//
// The build names the version and its files below. Every file but the page's address and the
// examples sits in a folder named by the version, so a page never runs files of two versions:
// the page's address is always asked of the server first (past the browser's HTTP cache), and
// it names the folder of its own version. A new version's worker takes over at once and drops
// the files of the old ones.
const VERSION = 'dev';
const FILES = [];
const CACHE = 'korventa-' + VERSION;
// What the site's _headers ask of a host, for the hosts that send nothing.
const SECURITY = {
  'Content-Security-Policy': "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; object-src 'none'; base-uri 'none'; form-action 'self'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
};

self.addEventListener('install', (event) => {
  self.skipWaiting();
  // A storage too full for a copy leaves the site working online: nothing here may fail.
  event.waitUntil((async () => {
    try {
      const cache = await caches.open(CACHE);
      await Promise.all(FILES.map(async (file) => {
        try {
          const response = await fetch(new Request(file, {cache: 'reload'}));
          if (response.ok) await cache.put(new URL(file, self.location).href, response);
        } catch (e) { /* taken from the network when asked for */ }
      }));
    } catch (e) { /* no cache at all */ }
  })());
});

self.addEventListener('activate', (event) => event.waitUntil((async () => {
  try {
    for (const name of await caches.keys())
      if (name !== CACHE && name.startsWith('korventa')) await caches.delete(name);
  } catch (e) { /* the old copies stay */ }
  await self.clients.claim();
})()));

function isolated(response) {
  if (response.status === 0) return response;  // opaque: nothing to add to
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  for (const [name, value] of Object.entries(SECURITY)) if (!headers.has(name)) headers.set(name, value);
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

// A copy kept if the storage has room; a full storage is no reason to fail the request.
async function keep(key, response) {
  try {
    const cache = await caches.open(CACHE);
    await cache.put(key, response);
  } catch (e) { /* served without a copy */ }
}

async function kept(request) {
  try {
    return await caches.match(request, {ignoreSearch: true});
  } catch (e) {
    return undefined;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // One copy for each file: the page's options in the query make no other file.
  const key = url.origin + url.pathname;
  const versioned = url.pathname.includes('/v/');
  event.respondWith((async () => {
    if (versioned) {
      // A file of a version never changes: the copy is as good as the server's.
      const copy = await kept(key);
      if (copy) return isolated(copy);
      const response = await fetch(request);
      if (response.ok) await keep(key, response.clone());
      return isolated(response);
    }
    let response;
    try {
      // The page's address and the examples: the server's current ones, checked past the
      // browser's HTTP cache, so that a new version is taken as soon as it is there.
      response = await fetch(url.href, {cache: 'no-cache', credentials: 'same-origin'});
    } catch (offline) {
      const copy = await kept(request);
      if (copy) return isolated(copy);
      throw offline;
    }
    if (response.ok) await keep(key, response.clone());
    return isolated(response);
  })());
});

// What the browser tests share: the built site served on a free localhost port by a plain
// static server that sends no isolation headers (as python3 -m http.server), and Chromium from
// PATH, headless, with a fresh profile.
'use strict';
const {spawn, execSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
               '.json': 'application/json', '.png': 'image/png'};

// `isolating`: the server sends the cross-origin isolation headers itself, as a host
// configured by the site's .htaccess or _headers does. `dated`: each file goes with its
// Last-Modified date, from which browsers guess how long to keep it (python3 -m http.server
// sends it). The folder served is `server.site`, which a test may change: a new deployment.
function serve(site, isolating = false, dated = false) {
  const isolation = isolating ? {'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp'} : {};
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    server.requests.push(url.pathname);
    const root = server.site;
    let file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root)) { res.writeHead(403); res.end(); return; }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      const date = dated ? {'Last-Modified': fs.statSync(file).mtime.toUTCString()} : {};
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', ...isolation, ...date});
      res.end(data);
    });
  });
  server.requests = [];  // the paths asked for, in order
  server.site = site;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  if (process.env.KORVENTA_CHROMIUM) return process.env.KORVENTA_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execSync(`command -v ${name}`, {shell: '/bin/sh'}).toString().trim(); } catch (e) { /* next */ }
  }
  throw new Error('no chromium on PATH (set KORVENTA_CHROMIUM)');
}

async function launch(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--window-size=1280,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: findChromium(), headless: true, args,
                           userDataDir: profile || fs.mkdtempSync(path.join(os.tmpdir(), 'korventa-web-'))});
}

// A page of the site whose console errors are collected.
async function openPage(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('response', (r) => { if (r.status() >= 400) page.errors.push(`${r.status()} ${r.url()}`); });
  // Leaving a page with a changed text asks; the tests leave all the same.
  page.dialogs = [];
  page.on('dialog', (d) => { page.dialogs.push(d.type()); d.accept(); });
  await page.goto(url);
  await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 30000});
  await page.evaluate(() => window.korventa.ready);
  return page;
}

const screen = (page) => page.evaluate(() => window.korventa.screen());
const screenText = async (page) => (await screen(page)).join('\n');

async function waitForScreen(page, test, what, timeout = 15000) {
  const start = Date.now();
  for (;;) {
    const text = await screenText(page);
    if (typeof test === 'string' ? text.includes(test) : test.test(text)) return text;
    if (Date.now() - start > timeout) throw new Error(`screen never showed ${what || test}:\n${text}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

module.exports = {serve, launch, openPage, screen, screenText, waitForScreen};

// The benchmark programs in the browser edition against the desktop program, in one run: each
// program is run REPS times (default 3) by `korventa --run` and by the page's run mode
// (index.html?run=FILE) in headless Chromium, interleaved; the table shows the medians. The
// page's figure is the interpreter's own time in the worker (module start-up not counted);
// the desktop's is the wall clock of the whole process, start included. A run counts only when
// its output holds every line of NAME.expected, as bench/run.sh checks, and the page reports
// the same inference counts as the desktop.
//
// usage: node bench/web/run.js SITE-DIR NATIVE-KORVENTA PROGRAM.pro...
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const h = require('../../tests/web/harness');

const [site, native, ...programs] = process.argv.slice(2);
const reps = Number(process.env.REPS || 3);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const n = s.length; return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2; };

function expectedLines(program) {
  const file = program.replace(/\.pro$/, '.expected');
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').map((l) => l.trim()).filter(Boolean) : [];
}
function holds(output, expected) {
  const lines = new Set(output.split(/\r?\n/).map((l) => l.trim()));
  return expected.every((l) => lines.has(l));
}

// The inference counts a run reported, which must be the same in the page.
const counts = (output) => output.split(/\r?\n/).filter((l) => /логических выводов/.test(l)).map((l) => l.trim()).join('|');

function runNative(program) {
  const start = process.hrtime.bigint();
  const out = execFileSync(path.resolve(native), ['--run', path.resolve(program)], {input: '', cwd: path.dirname(path.resolve(program)), maxBuffer: 1 << 28});
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const text = out.toString('utf8');
  return {ms, ok: holds(text, expectedLines(program)), counts: counts(text)};
}

async function runPage(page, base, name, program) {
  await page.goto(`${base}/index.html?run=${encodeURIComponent(name)}`);
  await page.waitForFunction(() => window.korventa && window.korventa.lastRunMs !== null, {timeout: 600000, polling: 50});
  const {ms, log} = await page.evaluate(() => ({ms: window.korventa.lastRunMs, log: window.korventa.log.join('\n')}));
  return {ms, ok: holds(log, expectedLines(program)), counts: counts(log)};
}

(async () => {
  const server = await h.serve(path.resolve(site));
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await h.launch();
  const page = await h.openPage(browser, `${base}/index.html?banner=0`);
  // The programs go into the page's folder as uploads; one named as an example replaces it
  // (the page asks first).
  for (const p of programs) {
    const bytes = [...fs.readFileSync(p)];
    await page.evaluate((n, b) => {
      const done = window.korventa.upload(n, new Uint8Array(b));
      const asking = setInterval(() => {
        const dialog = document.querySelector('dialog[open]');
        if (dialog) { dialog.returnValue = 'yes'; dialog.close(); }
      }, 20);
      return done.finally(() => clearInterval(asking));
    }, path.basename(p).toUpperCase(), bytes);
  }
  await page.waitForFunction((n) => window.korventa.files().then((f) => n.every((x) => f.includes(x))),
                             {timeout: 10000}, programs.map((p) => path.basename(p).toUpperCase()));
  const rows = [];
  for (const p of programs) {
    const name = path.basename(p).toUpperCase();
    const nat = [], web = [];
    let ok = true;
    for (let r = 0; r < reps; ++r) {
      const n = runNative(p), w = await runPage(page, base, name, p);
      ok = ok && n.ok && w.ok && n.counts === w.counts;
      nat.push(n.ms);
      web.push(w.ms);
      process.stderr.write(`round ${r + 1}/${reps} ${name} desktop ${n.ms.toFixed(0)} ms, page ${w.ms.toFixed(0)} ms\n`);
    }
    rows.push({name, nat: median(nat), web: median(web), ok});
  }
  console.log(`\nMedian milliseconds over ${reps} interleaved rounds (${new Date().toISOString()})`);
  console.log('program        desktop      page  page/desktop  output');
  for (const r of rows)
    console.log(`${r.name.padEnd(12)} ${r.nat.toFixed(0).padStart(9)} ${r.web.toFixed(0).padStart(9)} ${(r.web / r.nat).toFixed(2).padStart(13)}  ${r.ok ? 'ok' : 'WRONG'}`);
  const ratios = rows.map((r) => r.web / r.nat);
  const mean = Math.exp(ratios.reduce((s, x) => s + Math.log(x), 0) / ratios.length);
  console.log(`geometric mean ${mean.toFixed(2)}, from ${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)}`);
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });

// The browser edition in a real browser: the built site served on localhost without isolation
// headers (the service worker path), driven in headless Chromium.
//
// usage: node site.test.js SITE-DIR NATIVE-KORVENTA [CASE...]
'use strict';
const assert = require('assert/strict');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

const site = path.resolve(process.argv[2] || 'build-web/site');
const native = path.resolve(process.argv[3] || 'build/korventa');
const only = process.argv.slice(4);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let server, base;

// Compares two PNG pictures (base64) as the browser decodes them: 'same', or where they differ.
function samePicture(page, mine, want) {
  return page.evaluate(async (a, b) => {
    const decode = async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const c = document.createElement('canvas');
      c.width = image.width;
      c.height = image.height;
      const g = c.getContext('2d');
      g.drawImage(image, 0, 0);
      return g.getImageData(0, 0, c.width, c.height).data;
    };
    const x = await decode(a), y = await decode(b);
    if (x.length !== y.length) return 'sizes differ';
    for (let i = 0; i < x.length; ++i) if (x[i] !== y[i]) return 'pixel ' + (i >> 2);
    return 'same';
  }, mine, want);
}

// Types text: ASCII through the keyboard, other characters as the key a Russian layout sends.
async function type(page, text) {
  const cdp = await page.target().createCDPSession();
  for (const ch of text) {
    if (ch === '\n') await page.keyboard.press('Enter');
    else if (ch.charCodeAt(0) < 128) await page.keyboard.type(ch);
    else {
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: ch, text: ch, unmodifiedText: ch});
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: ch});
    }
  }
  await cdp.detach();
}

// Text pasted as the browser gives it: one paste event on the page.
function paste(page, text) {
  return page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.getElementById('typing').dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
  }, text);
}

async function waitForFile(page, name, test, timeout = 10000) {
  const start = Date.now();
  for (;;) {
    const f = await fileText(page, name);
    if (test(f)) return f;
    if (Date.now() - start > timeout) throw new Error(`${name} never became as expected: ${f}`);
    await sleep(50);
  }
}

const fileText = async (page, name) => {
  const bytes = await page.evaluate(async (n) => { const f = await window.korventa.file(n); return f ? [...f] : null; }, name);
  return bytes && Buffer.from(bytes);
};

// Waits for the page's question and answers it with the button of that value.
async function answer(page, question, value) {
  await page.waitForFunction((q) => { const d = document.getElementById('ask'); return d.open && d.textContent.includes(q); },
                             {timeout: 10000}, question);
  await page.click(`#ask button[value="${value}"]`);
  await page.waitForFunction(() => !document.getElementById('ask').open, {timeout: 3000});
}

// Waits for the editor's question on the screen, the page asking nothing beside it, and answers
// it with the keys given (the hot letter of Да or Нет, or Enter for Нет, the first choice).
async function editorQuestion(page, question, keys) {
  await h.waitForScreen(page, question, `the editor's question "${question}"`);
  assert.equal(await page.evaluate(() => document.getElementById('ask').open), false, 'the page asks too');
  await type(page, keys);
  await h.waitForScreen(page, {test: (text) => !text.includes(question)}, `the editor without "${question}"`);
}

async function waitForWorkers(page, n, timeout = 5000) {
  const start = Date.now();
  while (page.workers().length !== n) {
    if (Date.now() - start > timeout) throw new Error(`the page has ${page.workers().length} workers, not ${n}`);
    await sleep(50);
  }
}

async function reload(page) {
  await Promise.all([page.waitForNavigation(), page.evaluate(() => location.reload())]);
  await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 30000});
  await page.evaluate(() => window.korventa.ready);
}

async function withBrowser(fn) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korventa-web-'));
  const browser = await h.launch(profile);
  try { await fn(browser, profile); } finally { await browser.close(); fs.rmSync(profile, {recursive: true, force: true}); }
}

async function editor(browser, query = 'banner=0') {
  const page = await h.openPage(browser, `${base}/index.html?${query}`);
  await h.waitForScreen(page, 'Редактируется', 'the editor');
  return page;
}

// A program typed into a new text, run with F9, the query prompt reached.
async function runProgram(page, program) {
  await type(page, program);
  await page.keyboard.press('F9');
  await h.waitForScreen(page, /\?-\s*$/m, 'the query prompt');
}

// The exercises of the site, as the page lists them.
const exerciseIndex = () => {
  const version = fs.readdirSync(path.join(site, 'v'))[0];
  return JSON.parse(fs.readFileSync(path.join(site, 'v', version, 'exercises', 'index.json'), 'utf8'));
};

// Opens the list of exercises under the screen and gives its lines: the title and the result.
async function exerciseLines(page) {
  await page.evaluate(() => { document.querySelector('#exercises details').open = true; });
  return page.$$eval('#exercises li', (items) => items.map((li) => ({
    title: li.querySelector('a').textContent, href: li.querySelector('a').getAttribute('href'),
    result: li.querySelector('.result')?.textContent || ''})));
}

// The exercise's task window, then Esc: the editor on the student's program.
async function pastTask(page, task, program) {
  await h.waitForScreen(page, task, 'the task window');
  await page.keyboard.press('Escape');
  await h.waitForScreen(page, {test: (t) => t.includes(`Редактируется: ${program}`) && !t.includes('Задание:')},
                        'the student\'s program in the editor');
}

// The editor's text replaced by a typed one: the whole text marked (Ctrl-K B at its start,
// Ctrl-K K past its end), deleted (Ctrl-K Y), then typed.
async function replaceText(page, text) {
  const ctrl = async (key) => { await page.keyboard.down('Control'); await page.keyboard.press(key); await page.keyboard.up('Control'); };
  await ctrl('PageUp');
  await ctrl('KeyK'); await page.keyboard.press('KeyB');
  await ctrl('PageDown');
  await page.keyboard.press('End');
  await ctrl('KeyK'); await page.keyboard.press('KeyK');
  await ctrl('KeyK'); await page.keyboard.press('KeyY');
  await page.keyboard.press('Home');
  await type(page, text);
}

const ANCESTORS_TASK = 'Даны факты родитель(X, Y)';
const ANCESTORS = 'родитель(том, боб).\nродитель(боб, энн).\nродитель(энн, пат).\nродитель(боб, лиз).\n';

const cases = {
  async 'the page loads with the banner, then the editor, and no console error'() {
    await withBrowser(async (browser) => {
      const start = Date.now();
      const page = await h.openPage(browser, `${base}/index.html`);
      await h.waitForScreen(page, '-- KORVENTA v1.1 -- Учебная система логического программирования');
      const bannerMs = Date.now() - start;
      const text = await h.waitForScreen(page, 'Редактируется: NONAME.PRO', 'the editor', 20000);
      const rows = await h.screen(page);
      assert.equal(rows.length, 25);
      for (const r of rows) assert.equal([...r].length, 80);
      assert.match(rows[24], /^F1 Подсказка F2 Сохранить F3 Загрузить F4 Поиск F9 Запуск/);
      assert.match(text, /╒═+ Редактируется/);  // the frame's corner and line, joined
      assert.deepEqual(page.errors, []);
      console.log(`  banner after ${bannerMs} ms, editor after ${Date.now() - start} ms`);
      // The service worker gives a plain server's files the site's security headers, and the
      // page keeps to them: a script of its own making does not run.
      const headers = await page.evaluate(async () => Object.fromEntries((await fetch('index.html')).headers));
      assert.match(headers['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval'/);
      assert.equal(headers['x-content-type-options'], 'nosniff');
      assert.equal(headers['referrer-policy'], 'no-referrer');
      assert.equal(await page.evaluate(() => {
        const s = document.createElement('script');
        s.textContent = 'window.injected = true;';
        document.body.append(s);
        return !!window.injected;
      }), false);
      page.errors.length = 0;  // the refused script's report
      // Alt with a letter, taken from the browser: Alt-X ends the program.
      await page.keyboard.down('Alt');
      await page.keyboard.press('KeyX');
      await page.keyboard.up('Alt');
      await page.waitForFunction(() => /Программа завершена/.test(document.getElementById('notice').textContent),
                                 {timeout: 3000});
    });
  },

  async 'a server that sends the isolation headers serves the page without the service worker\'s reload'() {
    const isolating = await h.serve(site, true);
    await withBrowser(async (browser) => {
      const page = await h.openPage(browser, `http://127.0.0.1:${isolating.address().port}/index.html?banner=0`);
      await h.waitForScreen(page, 'Редактируется');
      assert.ok(await page.evaluate(() => window.crossOriginIsolated));
      assert.equal(await page.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'navigate');
      assert.deepEqual(page.errors, []);
    });
    isolating.close();
  },

  async 'a program with Cyrillic names answers a query, ";" gives the next answer, F10 goes back'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await runProgram(page, 'мама(анна, петр).\nмама(ольга, сергей).\n');
      // Typed as an on-screen keyboard or an input method gives it: as text, without key codes.
      await page.keyboard.sendCharacter('мама(_Кто, _Чей).');
      await page.keyboard.press('Enter');
      await h.waitForScreen(page, /_Кто = анна\s+_Чей = петр|_Кто = анна, _Чей = петр/s, 'the first answer');
      await type(page, ';');
      await h.waitForScreen(page, /_Кто = ольга/, 'the second answer');
      await h.waitForScreen(page, '2 логических выводов');
      await page.keyboard.press('F10');
      const text = await h.waitForScreen(page, 'Редактируется');
      assert.match(text, /мама\(анна, петр\)\./);
      assert.deepEqual(page.errors, []);
    });
  },

  async 'the editing keys reach the editor as the terminal sends them'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      const line = async () => (await h.screen(page))[1].slice(1, 20).trimEnd();
      await type(page, 'abcd');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Home');
      await page.keyboard.press('Delete');
      await page.keyboard.press('End');
      await type(page, '!');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('Tab');
      await h.waitForScreen(page, /│bc\S? +!/, 'the line edited');
      assert.match(await line(), /^bc\S? +!$/);  // the tab as the editor shows it
      // Alt-F5 from the row of keys shows the user screen; any key brings the editor back.
      await page.click('#keys button[data-key="A-F5"]');
      await h.waitForScreen(page, '-- KORVENTA v1.1 --', 'the user screen with the banner');
      await page.keyboard.press('Space');
      await h.waitForScreen(page, 'Редактируется');
    });
  },

  async 'F2 saves into the browser storage: the file is there after a reload'() {
    await withBrowser(async (browser) => {
      let page = await editor(browser);
      // Pasted, as from another program's window.
      await page.evaluate(() => {
        const data = new DataTransfer();
        data.setData('text/plain', 'город(тверь).\r\n');
        document.getElementById('typing').dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
      });
      await page.keyboard.press('F2');
      await sleep(300);
      const files = await page.evaluate(() => window.korventa.files());
      assert.ok(files.includes('NONAME.PRO'), files.join(' '));
      // A reload as the user makes it (the DevTools' own reload passes the service worker by).
      await Promise.all([page.waitForNavigation(), page.evaluate(() => location.reload())]);
      await page.waitForFunction(() => window.korventa && window.crossOriginIsolated);
      await page.evaluate(() => window.korventa.ready);
      await h.waitForScreen(page, 'Редактируется');
      await page.keyboard.press('F3');
      await sleep(300);
      await type(page, 'NONAME.PRO\n');
      await h.waitForScreen(page, 'город(тверь).', 'the saved text');
      const bytes = Buffer.from(await page.evaluate(async () => [...await window.korventa.file('NONAME.PRO')]));
      assert.ok(bytes.includes(Buffer.from([0xA3, 0xAE, 0xE0, 0xAE, 0xA4])), 'the file is CP866');  // "город"
      // The examples were put into the folder at the first start.
      assert.ok(files.includes('HOUSE.PRO') && files.includes('FAMILY.PRO'));
      page = null;
    });
  },

  async 'without the browser\'s storage the folder lives in the page'() {
    await withBrowser(async (browser) => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => { indexedDB.open = () => { throw new DOMException('no storage'); }; });
      await page.goto(`${base}/index.html?banner=0`);
      await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 30000});
      await page.evaluate(() => window.korventa.ready);
      await h.waitForScreen(page, 'Редактируется');
      assert.match(await page.$eval('#status', (n) => n.textContent), /Хранилище браузера недоступно/);
      await type(page, 'q(1).\n');
      await page.keyboard.press('F2');
      await page.waitForFunction(async () => (await window.korventa.files()).includes('NONAME.PRO'), {timeout: 3000});
      assert.ok((await page.evaluate(() => window.korventa.files())).includes('HOUSE.PRO'));
    });
  },

  async 'once loaded, the page opens and runs with the network gone'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await page.setOfflineMode(true);
      await Promise.all([page.waitForNavigation(), page.evaluate(() => location.reload())]);
      await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 15000});
      await page.evaluate(() => window.korventa.ready);
      await h.waitForScreen(page, 'Редактируется');
      await runProgram(page, 'y(1).\n');
      await type(page, 'y(_N).\n');
      await h.waitForScreen(page, /_N = 1/);
    });
  },

  async 'F10 stops an endless unification within a second, the page staying responsive'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await runProgram(page, 'петля :- _Л = [a | _Л], _М = [a | _М], _Л = _М.\n');
      await type(page, 'петля.\n');
      await sleep(500);
      // The page answers while the program computes.
      const t0 = Date.now();
      await page.evaluate(() => 1 + 1);
      assert.ok(Date.now() - t0 < 200, 'the page is blocked');
      const start = Date.now();
      await page.keyboard.press('F10');
      await h.waitForScreen(page, 'Редактируется', 'the editor after F10', 1000);
      console.log(`  back in the editor ${Date.now() - start} ms after F10`);
      // The same by the page's row of keys, as by mouse or touch.
      await page.click('#keys button[data-key="F9"]');
      await h.waitForScreen(page, /\?-\s*$/m);
      await type(page, 'петля.\n');
      await sleep(300);
      await page.click('#keys button[data-key="F10"]');
      await h.waitForScreen(page, 'Редактируется', 'the editor after the F10 button', 1000);
    });
  },

  async 'F1 opens the help; Ctrl-F1 on a built-in finds its page'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await page.keyboard.press('F1');
      await h.waitForScreen(page, /║ Содержание(.|\n)*Esc-Выход/, 'the help contents');
      await page.keyboard.press('Escape');
      await sleep(200);
      await type(page, 'assert');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.down('Control');
      await page.keyboard.press('F1');
      await page.keyboard.up('Control');
      await h.waitForScreen(page, /║ ДОБ, ДОБКОН \/ assert, assertz - добавить предложение/, 'the page of assert');
      assert.deepEqual(page.errors, []);
    });
  },

  async 'HOUSE.PRO draws on the canvas exactly the picture of the desktop build'() {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korventa-house-'));
    const png = path.join(work, 'HOUSE.PNG');
    const desktop = execFileSync(native, ['--run', path.join(site, 'examples', 'HOUSE.PRO'), '--graphics=none',
                                          `--graphics-png=${png}`], {cwd: work, input: ''}).toString();
    const inferences = /\d+ логических выводов/.exec(desktop)[0];
    const reference = fs.readFileSync(png).toString('base64');
    await withBrowser(async (browser) => {
      const page = await editor(browser, 'banner=0&file=HOUSE.PRO');
      await page.keyboard.press('F9');
      await page.waitForFunction(() => window.korventa.graphics(), {timeout: 15000});
      await sleep(1500);
      const diff = await page.evaluate(async (data) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + data;
        await image.decode();
        const c = document.createElement('canvas');
        c.width = 640; c.height = 480;
        const g = c.getContext('2d');
        g.drawImage(image, 0, 0);
        const want = g.getImageData(0, 0, 640, 480).data, got = window.korventa.picture();
        let differing = 0;
        for (let i = 0; i < want.length; i += 4)
          if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) ++differing;
        return {differing, image: [image.width, image.height]};
      }, reference);
      assert.deepEqual(diff, {differing: 0, image: [640, 480]});
      // A key typed on the picture reaches the program, which leaves graphics as on the desktop.
      await page.keyboard.press('Space');
      await page.waitForFunction(() => !window.korventa.graphics(), {timeout: 3000});
      await h.waitForScreen(page, inferences, 'the desktop\'s inference count');
      // "Рисунок PNG" saves the last picture as the page showed it.
      const downloads = fs.mkdtempSync(path.join(work, 'dl-'));
      const cdp = await page.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
      await page.click('#savePicture');
      const saved = path.join(downloads, 'PICTURE.PNG');
      for (let i = 0; i < 100 && !fs.existsSync(saved); ++i) await sleep(50);
      assert.equal(await samePicture(page, fs.readFileSync(saved).toString('base64'), reference), 'same');
      assert.deepEqual(page.errors, []);
      // The browser's own PNG writer: the run mode's snapshot, palette entries and all.
      await page.goto(`${base}/index.html?run=HOUSE.PRO&png=HOUSE.PNG`);
      await page.waitForFunction(() => window.korventa && window.korventa.lastRunMs !== null, {timeout: 15000});
      await page.waitForFunction(async () => !!(await window.korventa.file('HOUSE.PNG')), {timeout: 5000});
      const written = Buffer.from(await page.evaluate(async () => [...await window.korventa.file('HOUSE.PNG')]));
      assert.equal(await samePicture(page, written.toString('base64'), reference), 'same');
      // The same colour table: a 4-bit palette image, as the desktop writes it.
      assert.deepEqual([written[24], written[25]], [4, 3]);
    });
    fs.rmSync(work, {recursive: true, force: true});
  },

  async 'a file uploaded by the page button downloads byte for byte as it was'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'korventa-dl-'));
      const cdp = await page.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
      const original = fs.readFileSync(path.join(site, 'examples', 'FAMILY.PRO'));
      // The file to upload stays on the disk until the page has it: the browser reads it
      // only after the input's change event.
      const uploads = fs.mkdtempSync(path.join(os.tmpdir(), 'korventa-ul-'));
      const upload = path.join(uploads, 'FAMILY2.PRO');
      fs.writeFileSync(upload, original);
      const input = await page.$('#uploadInput');
      await input.uploadFile(upload);
      await page.waitForFunction(async () => (await window.korventa.files()).includes('FAMILY2.PRO'), {timeout: 10000});
      fs.rmSync(uploads, {recursive: true, force: true});
      await page.keyboard.press('F3');
      await sleep(300);
      await type(page, 'family2.pro\n');
      await h.waitForScreen(page, 'Редактируется: family2.pro', 'the uploaded file in the editor, its name as typed');
      await page.click('#download');
      const file = path.join(downloads, 'family2.pro');
      for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await sleep(50);
      assert.ok(fs.existsSync(file), fs.readdirSync(downloads).join(' '));
      assert.ok(fs.readFileSync(file).equals(original), 'the downloaded bytes differ');
      fs.rmSync(downloads, {recursive: true, force: true});
    });
  },

  async 'a page closed with a changed text offers it back at the next start'() {
    await withBrowser(async (browser) => {
      let page = await editor(browser);
      await type(page, 'несохранённое(слово).\n');
      await sleep(1600);  // the user pauses: the copy is kept
      await page.close();
      page = await h.openPage(browser, `${base}/index.html?banner=0`);
      await page.waitForFunction(() => !document.getElementById('notice').hidden, {timeout: 5000});
      const notice = await page.$eval('#notice', (n) => n.textContent);
      assert.match(notice, /NONAME\.PRO\.save/);
      await page.click('#notice button');
      // The copy's text, under its file's own name and changed: F2 writes the file unasked,
      // and the copy goes.
      await h.waitForScreen(page, 'несохранённое(слово).', 'the kept text');
      assert.equal((await page.evaluate(() => window.korventa.state())).modified, true);
      // A page opened beside it does not offer the copy: it may be the other page's text.
      const beside = await h.openPage(browser, `${base}/index.html?banner=0`);
      await h.waitForScreen(beside, 'Редактируется');
      assert.ok(await beside.$eval('#notice', (n) => n.hidden), 'another page\'s copy offered');
      await beside.close();
      await page.bringToFront();
      assert.match(await h.screenText(page), /Редактируется: NONAME\.PRO /);
      await page.keyboard.press('F2');
      await page.waitForFunction(async () => !(await window.korventa.files()).includes('NONAME.PRO.save'), {timeout: 5000});
      assert.match((await fileText(page, 'NONAME.PRO')).toString('latin1'), /\r\n/);
      await page.close();
      page = await h.openPage(browser, `${base}/index.html?banner=0`);
      await h.waitForScreen(page, 'несохранённое(слово).', 'the saved text at the next start');
      assert.ok(await page.$eval('#notice', (n) => n.hidden), 'the copy is offered again');
    });
  },

  async 'a long paste arrives whole and in order, during the banner and in the editor'() {
    await withBrowser(async (browser) => {
      // 10,000 characters while the banner shows, typed ahead of the editor.
      let page = await h.openPage(browser, `${base}/index.html?banner=1500`);
      const short = Array.from({length: 1000}, (_, i) => `p${String(i).padStart(4, '0')}(x).`);
      await paste(page, short.join('\n'));
      await page.keyboard.press('F2');
      const want = (lines) => Buffer.from(lines.join('\r\n') + '\r\n');
      await page.waitForFunction(async () => !!(await window.korventa.file('NONAME.PRO')), {timeout: 60000});
      assert.equal((await fileText(page, 'NONAME.PRO')).toString(), want(short).toString());
      // 94,000 characters in the editor.
      page = await editor(browser, 'banner=0&file=BIG.PRO');
      const long = Array.from({length: 2000}, (_, i) => `q${String(i).padStart(4, '0')}(${'y'.repeat(38)}).`);
      await paste(page, long.join('\n'));
      await page.keyboard.press('F2');
      await page.waitForFunction(async () => !!(await window.korventa.file('BIG.PRO')), {timeout: 120000});
      const got = (await fileText(page, 'BIG.PRO')).toString();
      assert.equal(got, want(long).toString());
    });
  },

  async 'an input method types only the words it gives, once'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      const cdp = await page.target().createCDPSession();
      for (const word of ['мама', 'fact']) {
        for (let i = 1; i <= word.length; ++i)
          await cdp.send('Input.imeSetComposition', {text: word.slice(0, i), selectionStart: i, selectionEnd: i});
        await cdp.send('Input.insertText', {text: word});
        await type(page, ' ');
      }
      await type(page, '!');
      await h.waitForScreen(page, '!', 'the end of the words');
      assert.equal((await h.screen(page))[1].slice(1, 40).trimEnd(), 'мама fact !');
    });
  },

  async 'two tabs share one folder, and a save over a file changed elsewhere asks once'() {
    await withBrowser(async (browser) => {
      const a = await editor(browser), b = await editor(browser);
      await a.bringToFront();
      await type(a, 'общий(1).\n');
      await a.keyboard.press('F2');
      await a.waitForFunction(async () => !!(await window.korventa.file('NONAME.PRO')), {timeout: 5000});
      // The other tab sees the file, though it started before it was there.
      await b.bringToFront();
      await b.keyboard.press('F3');
      await sleep(300);
      await type(b, 'NONAME.PRO\n');
      await h.waitForScreen(b, 'общий(1).', 'the first tab\'s file in the second');
      await type(b, 'второй(2).\n');
      await b.keyboard.press('F2');
      const first = await fileText(a, 'NONAME.PRO');
      const second = await waitForFile(b, 'NONAME.PRO', (f) => f && !f.equals(first));
      // The first tab's text is older than the file now: its editor asks, once, and Нет (the
      // first choice) keeps the file.
      await a.bringToFront();
      await type(a, 'первый(3).\n');
      await a.keyboard.press('F2');
      await editorQuestion(a, 'изменился на диске', '\n');
      assert.ok((await fileText(a, 'NONAME.PRO')).equals(second), 'the other tab\'s save was replaced');
      assert.equal((await a.evaluate(() => window.korventa.state())).modified, true);
      await a.keyboard.press('F2');
      await editorQuestion(a, 'изменился на диске', 'Д');
      const third = await waitForFile(a, 'NONAME.PRO', (f) => f && !f.equals(second));
      assert.equal((await a.evaluate(() => window.korventa.state())).modified, false);
      // A save whose letter has not reached the first tab yet: its editor cannot know of it, and
      // the page asks in its place.
      await b.bringToFront();
      await b.evaluate(() => { BroadcastChannel.prototype.postMessage = () => {}; });
      await type(b, 'третий(4).\n');
      await b.keyboard.press('F2');
      await editorQuestion(b, 'изменился на диске', 'Д');
      const fourth = await waitForFile(b, 'NONAME.PRO', (f) => f && !f.equals(third));
      await a.bringToFront();
      await type(a, 'пятый(5).\n');
      await a.keyboard.press('F2');
      await answer(a, 'изменён на другой вкладке', 'no');
      await h.waitForScreen(a, 'Ошибка на диске', 'the save not done');
      assert.ok((await fileText(a, 'NONAME.PRO')).equals(fourth), 'the other tab\'s save was replaced');
      assert.equal((await a.evaluate(() => window.korventa.state())).modified, true);
      // Taken, the save stands in this tab's folder too, though the other tab's letter comes
      // while the page asks.
      await a.keyboard.press('Escape');
      await a.keyboard.press('F2');
      await a.waitForFunction(() => document.getElementById('ask').open, {timeout: 10000});
      await a.evaluate((bytes) => new BroadcastChannel('korventa-folder').postMessage({t: 'file', name: 'NONAME.PRO', bytes: new Uint8Array(bytes)}),
                       [...fourth]);
      await sleep(300);
      await answer(a, 'изменён на другой вкладке', 'yes');
      await waitForFile(a, 'NONAME.PRO', (f) => f && f.toString('latin1').includes(Buffer.from([0xAF, 0xEF, 0xE2, 0xEB, 0xA9]).toString('latin1')));
      // The next save is over the tab's own file: unasked.
      await sleep(300);
      await type(a, 'шестой(6).\n');
      await a.keyboard.press('F2');
      await waitForFile(a, 'NONAME.PRO', (f) => f && f.includes(Buffer.from([0xE8, 0xA5, 0xE1, 0xE2, 0xAE, 0xA9])));
    });
  },

  async 'a storage too small for the site\'s copy starts the page all the same'() {
    await withBrowser(async (browser) => {
      const page = await browser.newPage();
      const cdp = await page.target().createCDPSession();
      await cdp.send('Storage.overrideQuotaForOrigin', {origin: base, quotaSize: 300 * 1024});
      await page.goto(`${base}/index.html?banner=0`);
      await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 30000});
      await page.evaluate(() => window.korventa.ready);
      await h.waitForScreen(page, 'Редактируется');
      assert.ok(await page.$eval('#notice', (n) => n.hidden || !/Сбой/.test(n.textContent)));
    });
  },

  async 'a save the storage refuses says so, and the text stays changed'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await page.evaluate(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (value, key) {
          if (key === 'NONAME.PRO') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          return put.apply(this, arguments);
        };
      });
      await type(page, 'потеря(1).\n');
      await page.keyboard.press('F2');
      await h.waitForScreen(page, 'Ошибка на диске !!!', 'the desktop\'s message of a failed save');
      assert.match(await page.$eval('#status', (n) => n.textContent), /NONAME\.PRO не сохранён, хранилище браузера переполнено/);
      assert.equal((await page.evaluate(() => window.korventa.state())).modified, true);
      assert.equal(await fileText(page, 'NONAME.PRO'), null);
    });
  },

  async 'a new version reaches the page whole at the next load, its old copies dropped'() {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korventa-deploy-'));
    // The version deployed first, a week old; the next one changes the page's three files.
    const old = path.join(work, 'old');
    fs.cpSync(site, old, {recursive: true});
    const weekAgo = new Date(Date.now() - 7 * 86400000);
    const age = (dir) => { for (const f of fs.readdirSync(dir, {recursive: true})) fs.utimesSync(path.join(dir, f), weekAgo, weekAgo); };
    age(old);
    const files = path.join(work, 'files');
    fs.cpSync(path.join(site, '..', 'files'), files, {recursive: true});
    fs.appendFileSync(path.join(files, 'page.js'), '\nwindow.korventaBuild = "new";\n');
    fs.appendFileSync(path.join(files, 'page.css'), '\n#stage { --build: new; }\n');
    fs.writeFileSync(path.join(files, 'index.html'),
                     fs.readFileSync(path.join(files, 'index.html'), 'utf8').replace('<title>', '<meta name="build" content="new">\n<title>'));
    const fresh = path.join(work, 'new');
    execFileSync(path.join(__dirname, '..', '..', 'tools', 'build-web.sh'), ['--stamp', files, fresh]);
    const dated = await h.serve(old, false, true);
    const origin = `http://127.0.0.1:${dated.address().port}`;
    await withBrowser(async (browser) => {
      const page = await h.openPage(browser, `${origin}/index.html?banner=0`);
      await h.waitForScreen(page, 'Редактируется');
      dated.site = fresh;
      await reload(page);
      await h.waitForScreen(page, 'Редактируется');
      const seen = await page.evaluate(() => ({
        page: document.querySelector('meta[name="build"]')?.content, script: window.korventaBuild,
        style: getComputedStyle(document.getElementById('stage')).getPropertyValue('--build').trim(),
        versions: [...new Set(performance.getEntriesByType('resource').map((r) => (/\/v\/([^/]+)\//.exec(r.name) || [])[1]).filter(Boolean))],
      }));
      const version = fs.readdirSync(path.join(fresh, 'v'))[0];
      assert.deepEqual(seen, {page: 'new', script: 'new', style: 'new', versions: [version]});
      await page.waitForFunction(async (v) => {
        const names = await caches.keys();
        return names.length === 1 && names[0] === 'korventa-' + v;
      }, {timeout: 10000}, version);
    });
    dated.close();
    fs.rmSync(work, {recursive: true, force: true});
  },

  async 'a reload past the service worker brings the editor back'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      const cdp = await page.target().createCDPSession();
      await Promise.all([page.waitForNavigation(), cdp.send('Page.reload', {ignoreCache: true})]);
      await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 15000});
      await page.evaluate(() => window.korventa.ready);
      await h.waitForScreen(page, 'Редактируется');
    });
  },

  async 'the page starts on the file edited last, and a save over a file it did not read asks once'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await type(page, 'первый(1).\n');
      await page.keyboard.press('F2');
      let first = await waitForFile(page, 'NONAME.PRO', (f) => f);
      await sleep(300);
      await reload(page);
      await h.waitForScreen(page, 'первый(1).', 'the file edited last');
      // The text read from its file: F2 writes it back unasked.
      await type(page, 'ещё(1).\n');
      await page.keyboard.press('F2');
      const before = first;
      first = await waitForFile(page, 'NONAME.PRO', (f) => f && !f.equals(before));
      // A visit that remembers no file starts on a new text, not the one in the folder.
      await page.evaluate(async () => {
        const db = await new Promise((r) => { const o = indexedDB.open('korventa'); o.onsuccess = () => r(o.result); });
        await new Promise((r) => { const t = db.transaction('meta', 'readwrite'); t.objectStore('meta').delete('last'); t.oncomplete = r; });
      });
      await reload(page);
      await h.waitForScreen(page, 'Редактируется: NONAME.PRO');
      await type(page, 'второй(2).\n');
      await page.keyboard.press('F2');
      await editorQuestion(page, 'существует. Стереть его ?', '\n');
      assert.ok((await fileText(page, 'NONAME.PRO')).equals(first));
      assert.equal((await page.evaluate(() => window.korventa.state())).modified, true);
      await page.keyboard.press('F2');
      await editorQuestion(page, 'существует. Стереть его ?', 'Д');
      await waitForFile(page, 'NONAME.PRO', (f) => f && !f.equals(first));
    });
  },

  async 'an upload over a file asks, and over the editor\'s file lets the user keep either text'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser, 'banner=0&file=FAMILY.PRO');
      await h.waitForScreen(page, 'Редактируется: FAMILY.PRO');
      const upload = (name, text) => page.evaluate((n, t) => { window.korventa.upload(n, new TextEncoder().encode(t)); }, name, text);
      const house = await fileText(page, 'HOUSE.PRO');
      await upload('house.pro', 'дом(1).\r\n');
      await answer(page, 'HOUSE.PRO уже есть', 'no');
      await sleep(300);
      assert.ok((await fileText(page, 'HOUSE.PRO')).equals(house));
      await upload('family.pro', 'новый(1).\r\n');
      await answer(page, 'FAMILY.PRO уже есть', 'yes');
      await answer(page, 'открыт в редакторе', 'load');
      await h.waitForScreen(page, 'новый(1).', 'the uploaded text in the editor');
      assert.equal((await page.evaluate(() => window.korventa.state())).modified, false);
      await upload('FAMILY.PRO', 'третий(3).\r\n');
      await answer(page, 'FAMILY.PRO уже есть', 'yes');
      await answer(page, 'открыт в редакторе', 'keep');
      await waitForFile(page, 'FAMILY.PRO', (f) => f && f.toString().includes('третий'));
      await page.waitForFunction(() => window.korventa.state().modified, {timeout: 3000});
      assert.match(await h.screenText(page), /новый\(1\)\./);
    });
  },

  async 'Ctrl-V is the browser\'s paste, and closing a changed text asks'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await page.evaluate(() => {
        window.ctrlV = null;
        window.addEventListener('keydown', (e) => { if (e.code === 'KeyV') window.ctrlV = e.defaultPrevented; });
      });
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyV');
      await page.keyboard.up('Control');
      assert.equal(await page.evaluate(() => window.ctrlV), false, 'Ctrl-V taken from the browser');
      // Closing asks only while the text is changed.
      await page.goto(`${base}/index.html?banner=0`);
      await page.evaluate(() => window.korventa.ready);
      await h.waitForScreen(page, 'Редактируется');
      assert.deepEqual(page.dialogs, []);
      await type(page, 'x(1).');
      await page.waitForFunction(() => window.korventa.state().modified, {timeout: 3000});
      await page.close({runBeforeUnload: true});
      for (let i = 0; i < 100 && !page.dialogs.length; ++i) await sleep(30);
      assert.deepEqual(page.dialogs, ['beforeunload']);
    });
  },

  async 'the full-screen button takes the keyboard where the browser lets it'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await page.evaluate(() => {
        window.locked = false;
        if (!navigator.keyboard) Object.defineProperty(navigator, 'keyboard', {value: {}});
        navigator.keyboard.lock = async () => { window.locked = true; };
      });
      await page.click('#fullscreen');
      await page.waitForFunction(() => window.locked && document.fullscreenElement, {timeout: 3000});
    });
  },

  async 'on a phone the screen and the rows of keys fit, and the touch keys edit'() {
    await withBrowser(async (browser) => {
      const page = await browser.newPage();
      await page.emulate({viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
                          userAgent: await browser.userAgent()});
      await page.goto(`${base}/index.html?banner=0`);
      await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 30000});
      await page.evaluate(() => window.korventa.ready);
      await h.waitForScreen(page, 'Редактируется');
      const layout = await page.evaluate(() => {
        const box = (id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return {left: r.left, right: r.right, width: r.width, bottom: r.bottom};
        };
        return {page: document.documentElement.scrollWidth, screen: box('text'), keys: box('keys'), moves: box('moves'), files: box('files')};
      });
      assert.ok(layout.page <= 390, `the page is ${layout.page} px wide`);
      assert.ok(layout.screen.left >= 0 && layout.screen.right <= 390 && layout.screen.width >= 370, JSON.stringify(layout.screen));
      for (const row of ['keys', 'moves', 'files']) assert.ok(layout[row].bottom <= 844, `${row} below the screen`);
      const tap = (key) => page.tap(`#moves button[data-key="${key}"]`);
      await type(page, 'abc');
      await tap('ArrowLeft');
      await tap('ArrowLeft');
      await tap('Del');
      await tap('Home');
      await type(page, 'X');
      await tap('End');
      await type(page, 'Z');
      await h.waitForScreen(page, '│XacZ ', 'the line edited by touch');
    });
  },

  async 'the screen scales by whole display pixels where there is room'() {
    await withBrowser(async (browser) => {
      const page = await browser.newPage();
      await page.setViewport({width: 1280, height: 900, deviceScaleFactor: 2});
      await page.goto(`${base}/index.html?banner=0`);
      await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 30000});
      const width = await page.$eval('#text', (c) => c.getBoundingClientRect().width * devicePixelRatio);
      assert.ok(width >= 1280 && width % 640 === 0, `${width} display pixels`);
    });
  },

  async 'the page lists the exercises; ?ex= opens one with its task, and F8 checks the student\'s solution'() {
    await withBrowser(async (browser) => {
      let page = await editor(browser);
      const index = exerciseIndex();
      assert.equal(index.length, 22);
      const lines = await exerciseLines(page);
      assert.deepEqual(lines.map((l) => l.title), index.map((x) => x.title));
      const ancestors = lines.find((l) => l.title === 'Рекурсия: предки');
      assert.equal(ancestors.href, '?banner=0&ex=03-ancestors');
      assert.deepEqual(lines.filter((l) => l.result), []);
      // The link opens the exercise: its file in the folder, its task, its program from the starter.
      await Promise.all([page.waitForNavigation(), page.click('#exercises a[href$="ex=03-ancestors"]')]);
      await page.waitForFunction(() => window.korventa && window.crossOriginIsolated, {timeout: 30000});
      await page.evaluate(() => window.korventa.ready);
      await pastTask(page, ANCESTORS_TASK, 'ancestors.pro');
      assert.match(await h.screenText(page), /родитель\(боб, лиз\)\./);
      const files = await page.evaluate(() => window.korventa.files());
      assert.ok(files.includes('ancestors.txt') && files.includes('ancestors.pro'), files.join(' '));
      // The model solution typed below the starter's facts: every visible test passes.
      await replaceText(page, ANCESTORS + 'предок(_X, _Y) :- родитель(_X, _Y).\n' +
                              'предок(_X, _Y) :- родитель(_X, _Z), предок(_Z, _Y).\n');
      await page.keyboard.press('F8');
      await h.waitForScreen(page, 'Решено 3 из 3 тестов, 4 из 4 баллов', 'the passing report');
      await page.waitForFunction(async () => (await window.korventa.result('ancestors.txt'))?.solved === true, {timeout: 5000});
      await page.keyboard.press('Escape');
      await h.waitForScreen(page, 'Редактируется: ancestors.pro');
      assert.equal((await exerciseLines(page)).find((l) => l.title === 'Рекурсия: предки').result,
                   'Решено 3 из 3 тестов, 4 из 4 баллов');
      assert.deepEqual(page.errors, []);
      // An address naming no exercise starts the environment as ever.
      page = await editor(browser, 'banner=0&ex=nothing');
      assert.match(await page.$eval('#status', (n) => n.textContent), /Нет такого упражнения: nothing/);
    });
  },

  async 'a wrong solution\'s failure is reported, and the program and its result survive a reload'() {
    await withBrowser(async (browser) => {
      const page = await h.openPage(browser, `${base}/index.html?banner=0&ex=ancestors`);
      await pastTask(page, ANCESTORS_TASK, 'ancestors.pro');
      await replaceText(page, ANCESTORS + 'предок(_X, _Y) :- родитель(_X, _Y).\n');
      await page.keyboard.press('F8');
      const report = await h.waitForScreen(page, 'Решено 2 из 3 тестов', 'the failing report');
      assert.match(report, /потомки Тома: не все ответы/);
      await page.keyboard.press('Escape');
      await page.keyboard.press('F2');
      // Saved in the exercise file's form (UTF-8 here), as the starter was made.
      await waitForFile(page, 'ancestors.pro', (f) => f && f.toString().startsWith(ANCESTORS + 'предок(_X, _Y) :- родитель(_X, _Y).'));
      // A second visit of the exercise: its task, then the student's text, not the starter again.
      await reload(page);
      await pastTask(page, ANCESTORS_TASK, 'ancestors.pro');
      const text = await h.screenText(page);
      assert.match(text, /предок\(_X, _Y\) :- родитель\(_X, _Y\)\./);
      assert.equal((await exerciseLines(page)).find((l) => l.title === 'Рекурсия: предки').result,
                   'Решено 2 из 3 тестов, 2 из 4 баллов');
      assert.equal((await page.evaluate(() => window.korventa.result('ancestors.txt'))).solved, false);
      // A file of the exercise's name that is not an exercise is replaced only when the user says so.
      await page.evaluate(() => window.korventa.upload('sum.txt', new TextEncoder().encode('мои данные\r\n')));
      await page.waitForFunction(async () => (await window.korventa.files()).includes('sum.txt'), {timeout: 5000});
      await page.goto(`${base}/index.html?banner=0&ex=08-sum`);
      await answer(page, 'sum.txt уже есть в папке, и это не упражнение', 'no');
      await page.evaluate(() => window.korventa.ready);
      await h.waitForScreen(page, 'Редактируется', 'the editor');
      assert.equal((await fileText(page, 'sum.txt')).toString(), 'мои данные\r\n');
      assert.deepEqual(page.errors, []);
    });
  },

  async 'a check in the page: the budget ends an endless loop, F10 stops one, error 199 leaves the page alive'() {
    const exercise = 'название: Петли\nшаги: 1000000000\n== тест цикл\nзапрос: _X = f(_X), _Y = f(_Y), _X = _Y.\nнет\n' +
                     '== тест петля\nзапрос: петля.\nшаги: 100000\nнет\n== тест долго\nзапрос: долго.\nответ: да\n';
    // Ten digits to the power of nine: no depth of calls, a billion steps.
    const loop = 'ц(0). ц(1). ц(2). ц(3). ц(4). ц(5). ц(6). ц(7). ц(8). ц(9).\n' +
                 'петля :- ц(_), ц(_), ц(_), ц(_), ц(_), ц(_), ц(_), ц(_), ц(_), ЛОЖЬ.\n';
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      const upload = (n, t) => page.evaluate((name, text) => window.korventa.upload(name, new TextEncoder().encode(text)), n, t);
      await upload('loops.txt', exercise);
      await upload('loops.pro', loop + 'долго.\n');
      await page.waitForFunction(async () => (await window.korventa.files()).includes('loops.pro'), {timeout: 5000});
      await page.keyboard.press('F3');
      await sleep(300);
      await type(page, 'loops.txt\n');
      await pastTask(page, 'Задание: Петли', 'loops.pro');
      await page.keyboard.press('F8');
      const report = await h.waitForScreen(page, 'Решено 1 из 3 тестов', 'the report', 30000);
      assert.match(report, /цикл: .*ошибка 199/);
      assert.match(report, /петля: нет ответа за 100000 шагов/);
      await page.keyboard.press('Escape');
      // The same program with a loop the budget lets run for long: F10 ends the check.
      await type(page, 'долго :- петля.\n');
      await page.keyboard.press('F8');
      await h.waitForScreen(page, 'Проверка программы', 'the box of the check');
      await sleep(500);
      await page.keyboard.press('F10');
      await h.waitForScreen(page, {test: (t) => !t.includes('Проверка программы')}, 'the editor after F10', 3000);
      assert.doesNotMatch(await h.screenText(page), /Решено/);
      // The environment goes on: the next check runs.
      await page.keyboard.press('F8');
      await sleep(300);
      await page.keyboard.press('Escape');
      await h.waitForScreen(page, 'Редактируется: loops.pro', 'the editor after Esc', 3000);
      assert.ok(await page.$eval('#notice', (n) => n.hidden), 'the program ended');
      assert.deepEqual(page.errors, []);
    });
  },

  async 'a screen reader finds the screen as text, and no control without a name'() {
    const axe = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
    const findings = (page) => page.evaluate(async () => (await window.axe.run(document, {resultTypes: ['violations']}))
      .violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await type(page, 'вывод(1).');
      await page.waitForFunction(() => document.getElementById('spoken').textContent.includes('вывод(1).'), {timeout: 3000});
      await page.waitForFunction(() => [...document.querySelectorAll('#mirror div')].map((d) => d.textContent).join('\n') ===
                                       window.korventa.screen().join('\n'), {timeout: 3000});
      await page.evaluate(axe);
      assert.deepEqual(await findings(page), []);
      // The list of exercises, open.
      await page.click('#exercises summary');
      await page.waitForFunction(() => document.querySelectorAll('#exercises li a').length > 0, {timeout: 3000});
      assert.deepEqual(await findings(page), []);
      // The page's own question, too.
      await page.evaluate(() => { window.korventa.upload('HOUSE.PRO', new Uint8Array([0x61])); });
      await page.waitForFunction(() => document.getElementById('ask').open, {timeout: 5000});
      assert.deepEqual(await findings(page), []);
      await answer(page, 'HOUSE.PRO', 'no');
    });
  },

  async 'Ctrl-C in a run ends the program keeping the changed text, and the page starts it again'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await runProgram(page, 'петля :- _Л = [a | _Л], _М = [a | _М], _Л = _М.\n');
      await type(page, 'петля.\n');
      await sleep(300);
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyC');
      await page.keyboard.up('Control');
      await page.waitForFunction(() => /Программа завершена/.test(document.getElementById('notice').textContent),
                                 {timeout: 3000});
      await page.waitForFunction(async () => (await window.korventa.files()).includes('NONAME.PRO.save'), {timeout: 3000});
      // The ended program's worker is gone, and its module's memory with it.
      await waitForWorkers(page, 0);
      await page.click('#notice button');
      await h.waitForScreen(page, 'Редактируется');
      await waitForWorkers(page, 1);
      assert.deepEqual(page.errors, []);
    });
  },

  async 'the run mode prints what the desktop prints: the examples, the tracer, the system\'s limits'() {
    const limits = {
      // The depth of calls (error 108), the registries (error 311), a deep term (error 199).
      'DEPTH.PRO': 'cnt(0) :- !.\ncnt(_N) :- _M is _N - 1, cnt(_M), true.\n?- cnt(1000).\n',
      'MANY.PRO': 'lst(0, []) :- !.\nlst(_N, [x|_T]) :- _M is _N - 1, lst(_M, _T).\n' +
                  'many(_L, 0, _L) :- !.\nmany(_L, _N, _R) :- lst(200, _A), _M is _N - 1, many([_A|_L], _M, _R).\n' +
                  '?- many([], 250, _R), write(done).\n',
      'CYCLE.PRO': 'x(a).\n?- _X = f(_X), _Y = f(_Y), _X = _Y.\n?- x(_A).\n',
    };
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korventa-runs-'));
    const programs = fs.readdirSync(path.join(site, 'examples')).filter((n) => n.endsWith('.PRO'))
      .map((n) => [n, fs.readFileSync(path.join(site, 'examples', n))]);
    for (const [n, text] of Object.entries(limits)) programs.push([n, Buffer.from(text)]);
    programs.push(['TRACE.PRO', fs.readFileSync(path.join(site, 'examples', 'TRACE.PRO')), ['--trace']]);
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      for (const [name, bytes] of programs)
        if (name in limits) await page.evaluate((n, b) => window.korventa.upload(n, new Uint8Array(b)), name, [...bytes]);
      await page.waitForFunction(async () => (await window.korventa.files()).includes('CYCLE.PRO'), {timeout: 5000});
      for (const [name, bytes, options = []] of programs) {
        fs.writeFileSync(path.join(work, name), bytes);
        // Both of the desktop's streams, in their order: hints go to standard error.
        const desktop = execFileSync('sh', ['-c', '"$0" --run "$@" 2>&1', native, name, ...options],
                                     {cwd: work, input: ''}).toString();
        await page.goto(`${base}/index.html?run=${name}${options.length ? '&trace' : ''}`);
        await page.waitForFunction(() => window.korventa && window.korventa.lastRunMs !== null, {timeout: 30000});
        const got = await page.evaluate(() => window.korventa.log.join('\n'));
        assert.equal(got, desktop.replace(/\n$/, ''), `the output of ${name}`);
        const error = {'DEPTH.PRO': 108, 'MANY.PRO': 311, 'CYCLE.PRO': 199}[name];
        if (error) assert.match(desktop, new RegExp(`Ошибка\\s+${error}`), name);
      }
    });
    fs.rmSync(work, {recursive: true, force: true});
  },

  async 'deep recursion ends in error 199, never in a crashed page'() {
    await withBrowser(async (browser) => {
      const page = await editor(browser);
      await runProgram(page, 'x(a).\n');
      for (const q of ['_X = f(_X), _Y = f(_Y), _X = _Y.', '_X = f(_X), _Y = f(_Y), _X == _Y.', '_X = f(_X).']) {
        await type(page, q + '\n');
        await h.waitForScreen(page, /Ошибка\s+199(.|\n)*\?-\s*$/, `error 199 for ${q}`);
        await type(page, 'x(_A).\n');
        await h.waitForScreen(page, /_A = a/, 'an answer after the error');
        await page.keyboard.press('Escape');
        await page.keyboard.press('F10');
        await h.waitForScreen(page, 'Редактируется');
        await page.keyboard.press('F9');
        await h.waitForScreen(page, /\?-\s*$/m);
      }
      // A term 10000 levels deep, built by the program itself clause by clause.
      const digits = [...Array(10).keys()].map((d) => `dg(${d}).\n`).join('');
      const deep = `t(a).\n${digits}grow :- dg(_), dg(_), dg(_), dg(_), retract(t(_X)), assert(t(f(_X))), fail.\n` +
                   'grow.\n?- grow, t(_X), t(_Y), _X = _Y.\n';
      await page.evaluate((b) => window.korventa.upload('DEEP.PRO', new TextEncoder().encode(b)), deep);
      await page.waitForFunction(async () => (await window.korventa.files()).includes('DEEP.PRO'), {timeout: 5000});
      await page.goto(`${base}/index.html?run=DEEP.PRO`);
      await page.waitForFunction(() => window.korventa && window.korventa.lastRunMs !== null, {timeout: 30000});
      assert.match(await page.evaluate(() => window.korventa.log.join('\n')), /Ошибка\s+199/);
      assert.deepEqual(page.errors, []);
    });
  },
};

(async () => {
  server = await h.serve(site);
  base = `http://127.0.0.1:${server.address().port}`;
  let failed = 0;
  for (const [name, fn] of Object.entries(cases)) {
    if (only.length && !only.some((o) => name.includes(o))) continue;
    const start = Date.now();
    try {
      await fn();
      console.log(`ok   ${name} (${Date.now() - start} ms)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${name}\n${e.stack || e}`);
    }
  }
  server.close();
  process.exit(failed ? 1 : 0);
})();

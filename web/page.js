// The page around the program: the screen drawn on a canvas from the program's cells in the
// 8 x 16 screen font, the keyboard turned into the bytes a terminal sends (the program's own key
// decoder reads them), the row of keys a browser keeps for itself, the graphics canvas, and the
// folder of files kept in the browser's storage (IndexedDB).
'use strict';
(() => {
  const COLS = 80, ROWS = 25, CW = 8, CH = 16;
  const DOS = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
               0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
  // Offsets in the input block the program shares (platform/WebConsole.h).
  const IN_KEYS = 0, IN_WAKE = 4, IN_HEAD = 8, IN_TAIL = 12, IN_MAIL = 16, IN_NAME = 20, IN_DATA = 24,
        IN_STORED = 28;
  const RING_AT = 32, RING_SIZE = 8192, MAIL_AT = RING_AT + RING_SIZE, MAIL_SIZE = 4 << 20;
  const MAIL_PUT = 1, MAIL_DOWNLOAD = 2, MAIL_KEEP = 3, MAIL_PUT_AND_LOAD = 4, MAIL_CHANGED = 5, MAIL_REMOVED = 6;
  const STORE_OK = 1, STORE_FAILED = 2, STORE_DECLINED = 3;
  // The site's files of this version sit beside this script; the page itself may be older.
  const HERE = new URL('.', document.currentScript.src);

  const params = new URLSearchParams(location.search);
  const textCanvas = document.getElementById('text');
  const pictureCanvas = document.getElementById('picture');
  const notice = document.getElementById('notice');
  const statusLine = document.getElementById('status');
  const textContext = textCanvas.getContext('2d');
  const textImage = textContext.createImageData(COLS * CW, ROWS * CH);
  const textPixels = new Uint32Array(textImage.data.buffer);
  const pictureContext = pictureCanvas.getContext('2d');

  let font = null;                         // 256 glyphs of 16 row bytes, CP866 order
  let cells = new Uint16Array(COLS * ROWS);
  let cursor = {row: 1, col: 1, kind: 2};  // kind: 0 underline, 1 block, 2 hidden
  let blinkOn = true;
  let graphicsOn = false;
  let worker = null, shared = null, inputAt = 0;
  // Chunks typed and not yet in the ring: a paste far longer than the ring waits here, and
  // goes in as the program takes what is before it.
  let keyQueue = [], keyPumpTimer = 0;
  let drawPending = false;
  let mailQueue = [], mailBusy = false;
  let mailInBox = null;    // the letter in the mailbox, until the program took it
  let downloadWaiter = null;
  let db = null;
  let audio = null, oscillator = null;
  let readyResolve;
  const ready = new Promise((resolve) => { readyResolve = resolve; });
  const log = [];
  // What the program last said of its editor: the file, whether its text is changed, whether a
  // run is going.
  let editorState = {name: '', modified: false, running: false};
  // Every page of the site shares one folder: what one stores, the others put in place.
  const folderChannel = 'BroadcastChannel' in self ? new BroadcastChannel('korventa-folder') : null;

  // ---- colours and drawing ---------------------------------------------------------------------
  const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
  const rgba = (rgb) => littleEndian
    ? (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0
    : ((rgb << 8) | 0xff) >>> 0;
  const DOS_RGBA = DOS.map(rgba);

  function drawCell(i, withCursor) {
    const ch = cells[i] & 0xff, attr = cells[i] >> 8;
    const fg = DOS_RGBA[attr & 15], bg = DOS_RGBA[(attr >> 4) & 7];
    // Bit 7 of the attribute blinks the character, as the DOS text screen does.
    const hideText = (attr & 0x80) && !blinkOn;
    const x0 = (i % COLS) * CW, y0 = Math.floor(i / COLS) * CH;
    for (let y = 0; y < CH; ++y) {
      let bits = hideText ? 0 : font[ch * CH + y];
      if (withCursor && (cursor.kind === 1 || (cursor.kind === 0 && y >= 13 && y <= 14))) bits = 0xff;
      let p = (y0 + y) * COLS * CW + x0;
      for (let x = 0; x < CW; ++x, bits <<= 1) textPixels[p++] = (bits & 0x80) ? fg : bg;
    }
  }

  function cursorIndex() {
    if (cursor.kind === 2 || cursor.row < 1 || cursor.row > ROWS || cursor.col < 1 || cursor.col > COLS) return -1;
    return (cursor.row - 1) * COLS + cursor.col - 1;
  }

  function drawText() {
    if (!font) return;
    const c = blinkOn ? cursorIndex() : -1;
    for (let i = 0; i < COLS * ROWS; ++i) drawCell(i, i === c);
    textContext.putImageData(textImage, 0, 0);
  }

  function drawPicture(m) {
    const image = pictureContext.createImageData(m.width, m.height);
    const out = new Uint32Array(image.data.buffer);
    const colours = [];
    for (let i = 0; i < 16; ++i)
      colours.push(rgba((m.palette[3 * i] << 16) | (m.palette[3 * i + 1] << 8) | m.palette[3 * i + 2]));
    for (let i = 0; i < out.length; ++i) out[i] = colours[m.pixels[i] & 15];
    pictureContext.putImageData(image, 0, 0);
  }

  function fit() {
    // The whole screen in the window, its proportions kept: the 4:3 of the display it was made for.
    const stage = document.getElementById('stage');
    // A whole number of the display's own pixels for each pixel of the picture, so that every
    // pixel shows alike, unless that would leave the screen much smaller than there is room
    // for (a phone): then the pixels are shared out.
    const w = stage.clientWidth, h = stage.clientHeight, ratio = window.devicePixelRatio || 1;
    const fitting = Math.min(w / 640, h / 480) * ratio;
    const whole = Math.floor(fitting);
    const scale = (whole >= 1 && whole / fitting >= 0.75 ? whole : Math.max(0.25, fitting)) / ratio;
    for (const c of [textCanvas, pictureCanvas]) {
      c.style.width = 640 * scale + 'px';
      c.style.height = 480 * scale + 'px';
    }
  }

  function showGraphics(on) {
    graphicsOn = on;
    pictureCanvas.hidden = !on;
    textCanvas.hidden = on;
    if (!on) drawText();
  }

  // ---- the text screen as text ----------------------------------------------------------------
  function screenRows() {
    const rows = [];
    for (let r = 0; r < ROWS; ++r) {
      let s = '';
      for (let c = 0; c < COLS; ++c) s += String.fromCodePoint(CP866[cells[r * COLS + c] & 0xff]);
      rows.push(s);
    }
    return rows;
  }

  // The rows behind the canvas, and the cursor's row spoken when it changes; a while after the
  // last screen, so that a reader is not flooded while the program draws.
  const mirror = document.getElementById('mirror'), spoken = document.getElementById('spoken');
  const mirrorRows = [];
  for (let r = 0; r < ROWS; ++r) mirrorRows.push(mirror.appendChild(document.createElement('div')));
  let mirrorTimer = 0;
  function mirrorLater() {
    if (mirrorTimer) return;
    mirrorTimer = setTimeout(() => {
      mirrorTimer = 0;
      const rows = screenRows();
      rows.forEach((text, r) => { if (mirrorRows[r].textContent !== text) mirrorRows[r].textContent = text; });
      const line = cursor.kind !== 2 && cursor.row >= 1 && cursor.row <= ROWS ? rows[cursor.row - 1].trim() : '';
      if (line && spoken.textContent !== line) spoken.textContent = line;
    }, 300);
  }

  // ---- keys ----------------------------------------------------------------------------------
  const encoder = new TextEncoder();
  function modifier(e) { return 1 + (e.shiftKey ? 1 : 0) + (e.altKey ? 2 : 0) + (e.ctrlKey ? 4 : 0); }
  const FN = {F1: 'P', F2: 'Q', F3: 'R', F4: 'S'};
  const TILDE = {F5: 15, F6: 17, F7: 18, F8: 19, F9: 20, F10: 21, F11: 23, F12: 24,
                 Insert: 2, Delete: 3, PageUp: 5, PageDown: 6};
  const CURSOR = {ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D', Home: 'H', End: 'F'};

  // The bytes xterm sends for a key, or null for a key the program does not take.
  function keyBytes(key, code, e) {
    const m = modifier(e);
    if (key in FN) return m === 1 ? '\x1bO' + FN[key] : `\x1b[1;${m}${FN[key]}`;
    if (key in TILDE) return m === 1 ? `\x1b[${TILDE[key]}~` : `\x1b[${TILDE[key]};${m}~`;
    if (key in CURSOR) return m === 1 ? '\x1b[' + CURSOR[key] : `\x1b[1;${m}${CURSOR[key]}`;
    switch (key) {
      case 'Enter': return e.ctrlKey ? '\x1b[13;5u' : e.altKey ? '\x1b\r' : '\r';
      case 'Escape': return '\x1b';
      case 'Backspace': return e.ctrlKey ? '\x08' : e.altKey ? '\x1b\x7f' : '\x7f';
      case 'Tab': return e.shiftKey ? '\x1b[Z' : e.ctrlKey ? '\x1b[9;5u' : '\t';
    }
    // AltGr (Ctrl and Alt together on some layouts) types the layout's third character.
    if (e.getModifierState && e.getModifierState('AltGraph') && [...key].length === 1) return key;
    // Ctrl and Alt with a letter or a digit: the key's place on the keyboard counts, not the
    // layout, as with the DOS scan codes (Ctrl-Y is Ctrl-Y on the Russian layout too).
    const letter = /^Key([A-Z])$/.exec(code), digit = /^Digit([0-9])$/.exec(code);
    // Ctrl-V and Ctrl-Shift-V are left to the browser: it pastes, and the text comes as typed
    // keys. The editor's own Ctrl-V (insert or overwrite) is the Insert key.
    if (e.ctrlKey && !e.altKey && code === 'KeyV') return null;
    if (e.ctrlKey && !e.altKey && letter) return String.fromCharCode(letter[1].charCodeAt(0) - 64);
    if (e.altKey && !e.ctrlKey && letter) return '\x1b' + letter[1].toLowerCase();
    if (e.altKey && !e.ctrlKey && digit) return '\x1b' + digit[1];
    if (e.ctrlKey && !e.altKey && code === 'Space') return '\x00';
    if (key.length >= 1 && [...key].length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey) return key;
    return null;
  }

  // The names on the row of keys, as keyBytes would see them.
  function namedKey(name) {
    const mods = {shiftKey: false, altKey: false, ctrlKey: false, metaKey: false};
    let key = name;
    if (name.startsWith('A-')) { mods.altKey = true; key = name.slice(2); }
    if (name.startsWith('C-')) { mods.ctrlKey = true; key = name.slice(2); }
    if (key === 'Esc') key = 'Escape';
    if (key === 'Del') key = 'Delete';
    const code = key.length === 1 ? 'Key' + key.toUpperCase() : key;
    return keyBytes(key, code, mods);
  }

  function sendChunk(text) {
    const bytes = encoder.encode(text);
    if (bytes.length === 0 || bytes.length > 255) return;
    keyQueue.push(bytes);
    pumpKeys();
  }
  function sendText(text) {
    for (const ch of text.replace(/\r\n?/g, '\n')) sendChunk(ch === '\n' ? '\r' : ch);
  }
  // Moves queued chunks into the ring while there is room, in order; looks again shortly while
  // some are left.
  function pumpKeys() {
    if (!shared || keyQueue.length === 0) return;
    const words = new Int32Array(shared, inputAt, 8);
    const ring = new Uint8Array(shared, inputAt + RING_AT, RING_SIZE);
    let head = Atomics.load(words, IN_HEAD / 4) >>> 0;
    const tail = Atomics.load(words, IN_TAIL / 4) >>> 0;
    let taken = 0, chunks = 0;
    for (; taken < keyQueue.length; ++taken) {
      const bytes = keyQueue[taken];
      if (((head - tail) >>> 0) + bytes.length + 1 > RING_SIZE) break;
      ring[head % RING_SIZE] = bytes.length;
      for (let i = 0; i < bytes.length; ++i) ring[(head + 1 + i) % RING_SIZE] = bytes[i];
      head = (head + bytes.length + 1) >>> 0;
      ++chunks;
    }
    if (chunks > 0) {
      keyQueue = keyQueue.slice(taken);
      // The chunks are counted before the new head is seen, so the count never runs short.
      Atomics.add(words, IN_KEYS / 4, chunks);
      Atomics.store(words, IN_HEAD / 4, head | 0);
      Atomics.add(words, IN_WAKE / 4, 1);
      Atomics.notify(words, IN_WAKE / 4);
    }
    if (keyQueue.length > 0 && !keyPumpTimer) keyPumpTimer = setTimeout(() => { keyPumpTimer = 0; pumpKeys(); }, 5);
  }

  document.addEventListener('keydown', (e) => {
    if (e.isComposing || e.target instanceof HTMLInputElement || askDialog.open) return;
    // The list of exercises keeps its own keys: Tab, Enter and Space on its links.
    if (e.target instanceof Element && e.target.closest('#exercises')) return;
    const bytes = keyBytes(e.key, e.code, e);
    if (bytes === null) return;
    e.preventDefault();
    sendChunk(bytes);
  });
  // What keydown could not tell (on-screen keyboards, input methods) arrives as text. An input
  // method shows a word while it is being composed, and changes it, before it gives it: only
  // what it gives is typed, once. On-screen keyboards that compose whole words do the same.
  const typing = document.getElementById('typing');
  let composing = false;
  typing.addEventListener('compositionstart', () => { composing = true; });
  typing.addEventListener('compositionend', (e) => {
    composing = false;
    if (e.data) sendText(e.data);
    typing.value = '';
  });
  typing.addEventListener('input', (e) => {
    if (composing || e.isComposing || e.inputType === 'insertCompositionText' || e.inputType === 'insertFromComposition') return;
    if (e.inputType === 'insertText' || e.inputType === 'insertReplacementText') { if (e.data) sendText(e.data); }
    else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') sendChunk('\r');
    else if (e.inputType === 'deleteContentBackward') sendChunk('\x7f');
    else if (e.inputType === 'deleteContentForward') sendChunk('\x1b[3~');
    else if (!e.inputType) sendText(typing.value);
    typing.value = '';
  });
  for (const c of [textCanvas, pictureCanvas]) c.addEventListener('pointerdown', (e) => { e.preventDefault(); typing.focus(); });
  // Pasted text is typed into the program key by key, each line ended by Enter.
  document.addEventListener('paste', (e) => {
    const text = e.clipboardData && e.clipboardData.getData('text/plain');
    if (!text) return;
    e.preventDefault();
    sendText(text);
  });

  for (const b of document.querySelectorAll('#keys button, #moves button')) {
    // The screen keeps the keyboard: the buttons never take the focus.
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => { const s = namedKey(b.dataset.key); if (s) sendChunk(s); });
  }

  // ---- letters to the program (it reads them while it waits for a key) --------------------------
  function mail(kind, name, data) {
    mailQueue.push({kind, file: name, name: encoder.encode(name), data: data || new Uint8Array(0)});
    pumpMail();
  }
  function pumpMail() {
    if (mailBusy || !shared || mailQueue.length === 0) return;
    const words = new Int32Array(shared, inputAt, 8);
    if (Atomics.load(words, IN_MAIL / 4) !== 0) return;
    const m = mailQueue.shift();
    if (m.name.length + m.data.length > MAIL_SIZE) { say('Файл больше 4 МБ: не загружен'); pumpMail(); return; }
    const box = new Uint8Array(shared, inputAt + MAIL_AT, MAIL_SIZE);
    box.set(m.name, 0);
    box.set(m.data, m.name.length);
    words[IN_NAME / 4] = m.name.length;
    words[IN_DATA / 4] = m.data.length;
    mailBusy = true;
    mailInBox = m;
    Atomics.store(words, IN_MAIL / 4, m.kind);
    Atomics.add(words, IN_WAKE / 4, 1);
    Atomics.notify(words, IN_WAKE / 4);
  }

  // ---- the folder in IndexedDB ------------------------------------------------------------------
  function request(r) { return new Promise((resolve, reject) => { r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); }); }
  // Where the browser keeps no storage (some private windows), the folder lives as long as the page.
  let memoryFolder = null;
  async function openFolder() {
    try {
      const open = indexedDB.open('korventa', 1);
      open.onupgradeneeded = () => { open.result.createObjectStore('files'); open.result.createObjectStore('meta'); };
      db = await request(open);
    } catch (e) {
      memoryFolder = new Map();
      say('Хранилище браузера недоступно: файлы живут, пока открыта страница');
    }
  }
  function store(name, mode) { return db.transaction(name, mode).objectStore(name); }
  async function folderFiles() {
    if (memoryFolder) return [...memoryFolder.entries()];
    const s = store('files', 'readonly');
    const [keys, values] = await Promise.all([request(s.getAllKeys()), request(s.getAll())]);
    return keys.map((k, i) => [k, values[i]]);
  }
  async function readFile(name) { return memoryFolder ? memoryFolder.get(name) : request(store('files', 'readonly').get(name)); }
  async function putFile(name, bytes) {
    if (memoryFolder) memoryFolder.set(name, bytes);
    else return request(store('files', 'readwrite').put(bytes, name));
  }
  async function removeFile(name) {
    if (memoryFolder) memoryFolder.delete(name);
    else return request(store('files', 'readwrite').delete(name));
  }

  const memoryMeta = new Map();
  async function getMeta(key) { return memoryFolder ? memoryMeta.get(key) : request(store('meta', 'readonly').get(key)); }
  async function setMeta(key, value) {
    if (memoryFolder) memoryMeta.set(key, value);
    else return request(store('meta', 'readwrite').put(value, key));
  }

  async function firstStart() {
    // The examples are there the first time; afterwards the folder is the user's own. A storage
    // too full for them leaves the folder as it is: the page starts all the same.
    if (!memoryFolder && await getMeta('seeded')) return;
    try {
      const names = JSON.parse(new TextDecoder().decode(await fetchBytes('examples/index.json')));
      const files = await Promise.all(names.map((n) => fetchBytes('examples/' + encodeURIComponent(n))));
      for (let i = 0; i < names.length; ++i)
        if (await readFile(names[i]) === undefined) await putFile(names[i], files[i]);
      await setMeta('seeded', true);
    } catch (e) {
      say(storageFull(e) ? 'Хранилище браузера переполнено: примеры не записаны' : 'Примеры не загружены: ' + e.message);
    }
  }

  async function fetchBytes(url) {
    const r = await fetch(url, {cache: 'no-cache'});
    if (!r.ok) throw new Error(`${r.status} ${url}`);
    return new Uint8Array(await r.arrayBuffer());
  }

  function storageFull(e) { return e && (e.name === 'QuotaExceededError' || /quota/i.test(String(e.message))); }
  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // The program waits until its file is stored (or not): it fails the save as a full disk
  // would, and its text stays changed. The program asked before it wrote over a file of its
  // folder; what it could not know of is another page's save that has not reached its folder
  // yet (the letter waits while the program runs or saves): only then the page asks.
  async function storeForProgram(m) {
    let answer = STORE_OK;
    try {
      if (m.check) {
        const now = await readFile(m.name);
        if (now !== undefined && !sameBytes(now, m.before) && !sameBytes(now, m.bytes) &&
            await ask(`Файл ${m.name} изменён на другой вкладке. Заменить его?`,
                      [['yes', 'Заменить'], ['no', 'Не заменять']]) !== 'yes')
          answer = STORE_DECLINED;
      }
      if (answer === STORE_OK) {
        await putFile(m.name, m.bytes);
        if (folderChannel) folderChannel.postMessage({t: 'file', name: m.name, bytes: m.bytes});
        if (m.waits) dropLetters(m.name);
      } else {
        say(`Не сохранено: ${m.name} не заменён`);
      }
    } catch (e) {
      answer = STORE_FAILED;
      say(storageFull(e) ? `Ошибка на диске: ${m.name} не сохранён, хранилище браузера переполнено`
                         : `Ошибка на диске: ${m.name} не сохранён (${e.message || e})`);
    }
    if (!shared) return;
    const words = new Int32Array(shared, inputAt, 8);
    Atomics.store(words, IN_STORED / 4, answer);
    Atomics.notify(words, IN_STORED / 4);
  }
  // Letters of other pages' saves of a file that this page stored since: put in place after
  // it, they would leave the folder unlike the storage. The program waits for the store, so
  // the letter in the mailbox is not being read.
  function dropLetters(name) {
    const old = (l) => (l.kind === MAIL_CHANGED || l.kind === MAIL_REMOVED) && l.file === name;
    mailQueue = mailQueue.filter((l) => !old(l));
    if (!shared || !mailInBox || !old(mailInBox)) return;
    if (Atomics.compareExchange(new Int32Array(shared, inputAt, 8), IN_MAIL / 4, mailInBox.kind, 0) !== mailInBox.kind) return;
    mailInBox = null;
    mailBusy = false;
    pumpMail();
  }
  async function removeFileEverywhere(name) {
    try {
      await removeFile(name);
      if (folderChannel) folderChannel.postMessage({t: 'unlink', name});
    } catch (e) { /* stays: offered again */ }
  }
  if (folderChannel) folderChannel.onmessage = (e) => {
    const m = e.data;
    if (m.t === 'file') mail(MAIL_CHANGED, m.name, m.bytes);
    else if (m.t === 'unlink') mail(MAIL_REMOVED, m.name);
    else if (m.t === 'result') showExercises(openExercise);
  };

  // Every page of the site holds a share of one lock while it is open; true when other pages
  // held it before this one.
  let othersOpen = false;
  async function holdPageLock() {
    if (!navigator.locks) return false;
    try {
      const others = (await navigator.locks.query()).held.filter((l) => l.name === 'korventa-open').length;
      navigator.locks.request('korventa-open', {mode: 'shared'}, () => new Promise(() => {}));
      return others > 0;
    } catch (e) {
      return false;
    }
  }

  // ---- exercises ------------------------------------------------------------------------------
  // The site's exercises, listed under the screen: each opens by the page's address (?ex=NAME),
  // which puts the exercise file into the folder and starts the environment on it; the
  // environment shows the task and makes the student's program beside it, once, from the
  // starter. The last check's summary of each is kept in the storage and shown in the list.
  let exercises = [];        // the site's list: {name, file, title, titleEn}
  const exerciseList = document.querySelector('#exercises ol');
  const exerciseBox = document.querySelector('#exercises details');
  const resultKey = (file) => 'result:' + file.toLowerCase();

  async function loadExercises() {
    try {
      exercises = JSON.parse(new TextDecoder().decode(await fetchBytes(new URL('exercises/index.json', HERE))));
    } catch (e) {
      exercises = [];
    }
    await showExercises();
  }

  async function showExercises(current) {
    const items = [];
    for (const x of exercises) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      const address = new URLSearchParams(params);
      for (const k of ['ex', 'file', 'run', 'png', 'trace', 'all']) address.delete(k);
      address.set('ex', x.name);
      a.href = '?' + address.toString();
      a.textContent = x.title;
      if (x.titleEn && x.titleEn !== x.title) a.title = x.titleEn;
      if (current && current === x) a.setAttribute('aria-current', 'page');
      li.append(a);
      const result = await getMeta(resultKey(x.file)).catch(() => undefined);
      if (result) {
        const r = document.createElement('span');
        r.className = result.solved ? 'result solved' : 'result';
        r.textContent = result.summary;
        li.append(' ', r);
      }
      items.push(li);
    }
    exerciseList.replaceChildren(...items);
    document.getElementById('exercises').hidden = exercises.length === 0;
    document.getElementById('exercisesCount').textContent = exercises.length ? ` (${exercises.length})` : '';
  }
  let openExercise = null;  // the one the address opened

  // An exercise's first lines are its keys (a title among them): a file in the folder that
  // does not begin so is not an exercise, and is not replaced unasked.
  function looksLikeExercise(bytes) {
    const head = new TextDecoder().decode(bytes.subarray(0, 4096));
    for (const raw of head.split(/\r?\n/)) {
      const t = raw.trim();
      if (!t || t.startsWith('%')) continue;
      return t.startsWith('==') || /^(название|title|шаги|budget|время|time|файлы|files)(\.en)?\s*:/i.test(t);
    }
    return false;
  }

  // Puts the exercise's file into the folder, the site's text of it, and gives its name there;
  // null when there is no such exercise or the user kept a file of that name.
  async function exerciseFile(name) {
    const wanted = name.toLowerCase();
    const x = exercises.find((e) => e.name.toLowerCase() === wanted || e.file.toLowerCase() === wanted ||
                                    e.file.toLowerCase().replace(/\.txt$/, '') === wanted);
    if (!x) { say(`Нет такого упражнения: ${name}`); return null; }
    let bytes;
    try {
      bytes = await fetchBytes(new URL('exercises/' + encodeURIComponent(x.file), HERE));
    } catch (e) {
      say(`Упражнение не загружено: ${e.message}`);
      return null;
    }
    const folder = await folderFiles();
    const old = folder.find(([n]) => n.toLowerCase() === x.file.toLowerCase());
    const file = old ? old[0] : x.file;
    if (old && sameBytes(old[1], bytes)) return {x, file};
    if (old && !looksLikeExercise(old[1]) &&
        await ask(`Файл ${file} уже есть в папке, и это не упражнение. Заменить его упражнением «${x.title}»?`,
                  [['yes', 'Заменить'], ['no', 'Не заменять']]) !== 'yes') {
      say(`Упражнение не открыто: ${file} не заменён`);
      return null;
    }
    try {
      await putFile(file, bytes);
    } catch (e) {
      say(storageFull(e) ? 'Хранилище браузера переполнено: упражнение не записано' : `Упражнение не записано: ${e.message || e}`);
      return null;
    }
    if (folderChannel) folderChannel.postMessage({t: 'file', name: file, bytes});
    return {x, file};
  }

  // The environment's report of a check: its summary kept for the exercise's line in the list.
  async function checked(m) {
    const result = {summary: m.summary, passed: m.passed, run: m.run, solved: m.solved, at: Date.now()};
    try {
      await setMeta(resultKey(m.exercise), result);
    } catch (e) { /* shown, not kept */ }
    await showExercises(openExercise);
    const x = exercises.find((e) => e.file.toLowerCase() === m.exercise.toLowerCase());
    if (x) say(`${x.title}: ${m.summary}`);
    if (folderChannel) folderChannel.postMessage({t: 'result'});
  }

  // ---- questions the page asks ----------------------------------------------------------------
  const askDialog = document.getElementById('ask');
  let askChain = Promise.resolve();
  // One question at a time; the answer is the value of the button taken, '' for Esc.
  function ask(text, choices) {
    const answer = askChain.then(() => new Promise((resolve) => {
      const buttons = choices.map(([value, label]) => {
        const b = document.createElement('button');
        b.value = value;
        b.textContent = label;
        return b;
      });
      askDialog.querySelector('p').textContent = text;
      askDialog.querySelector('menu').replaceChildren(...buttons.map((b) => { const li = document.createElement('li'); li.append(b); return li; }));
      askDialog.returnValue = '';
      askDialog.addEventListener('close', () => { resolve(askDialog.returnValue); typing.focus(); }, {once: true});
      askDialog.showModal();
      buttons[0].focus();
    }));
    askChain = answer.catch(() => {});
    return answer;
  }

  // ---- the program's worker -------------------------------------------------------------------
  function say(text) { statusLine.textContent = text; }

  function downloadBytes(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type: type || 'application/octet-stream'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function tone(hz) {
    try {
      if (hz === 0) { if (oscillator) { oscillator.stop(); oscillator = null; } return; }
      audio = audio || new AudioContext();
      if (oscillator) oscillator.stop();
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = hz;
      const gain = audio.createGain();
      gain.gain.value = 0.05;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
    } catch (e) { /* no sound on this page */ }
  }

  function onMessage(m) {
    switch (m.t) {
      case 'frame':
        cells = m.cells;
        cursor = {row: m.row, col: m.col, kind: m.cursor};
        blinkOn = true;
        mirrorLater();
        // Drawn once a display frame, however many screens came meanwhile.
        if (!graphicsOn && !drawPending) {
          drawPending = true;
          requestAnimationFrame(() => { drawPending = false; if (!graphicsOn) drawText(); });
        }
        break;
      case 'picture': drawPicture(m); break;
      case 'graphics': showGraphics(m.on); break;
      case 'ready':
        shared = m.memory;
        inputAt = m.input;
        pumpKeys();
        pumpMail();
        readyResolve();
        break;
      case 'mailDone': mailBusy = false; mailInBox = null; pumpMail(); break;
      case 'store': storeForProgram(m); break;
      case 'unlink': removeFileEverywhere(m.name); break;
      case 'state':
        editorState = {name: m.name.replace(/^\/files\//, ''), modified: m.modified, running: m.running};
        if (!m.running && editorState.name && !params.get('run')) setMeta('last', editorState.name).catch(() => {});
        break;
      case 'download':
        if (downloadWaiter) { downloadWaiter(m); downloadWaiter = null; }
        else downloadBytes(m.name, m.bytes);
        break;
      case 'bell': tone(800); setTimeout(() => tone(0), 100); break;
      case 'tone': tone(m.hz); break;
      case 'out': case 'err': log.push(m.text); if (log.length > 10000) log.shift(); break;
      case 'ran': window.korventa.lastRunMs = m.ms; break;
      case 'checked': checked(m); break;
      case 'exit': ended('Программа завершена.'); break;
      case 'abort': ended('Сбой программы: ' + m.what); console.error('korventa:', m.what); break;
    }
  }

  function ended(text) {
    // The worker is done, but it lives on, its module's memory with it, until it is ended.
    if (worker) worker.terminate();
    worker = null;
    shared = null;
    editorState = {name: '', modified: false, running: false};
    tone(0);
    notice.replaceChildren(text + ' ');
    const again = document.createElement('button');
    again.textContent = 'Начать снова';
    again.onclick = () => { notice.hidden = true; start([]); };
    notice.append(again);
    notice.hidden = false;
  }

  let startsAsked = 0;
  async function start(args) {
    const mine = ++startsAsked;
    // The folder as the storage holds it now: other pages of the site may have changed it.
    const [help, files] = await Promise.all([
      fetch(new URL('korv.hlp', HERE)).then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b)), folderFiles()]);
    if (mine !== startsAsked) return;  // a later start was asked meanwhile: it is the one
    if (worker) worker.terminate();
    shared = null;
    keyQueue = [];  // typed at the program that ended
    mailBusy = false;
    mailInBox = null;
    mailQueue = [];
    const banner = params.get('banner');
    const fullArgs = (banner !== null ? ['--banner=' + banner] : []).concat(args);
    worker = new Worker(new URL('worker.js', HERE));
    worker.onmessage = (e) => onMessage(e.data);
    worker.onerror = (e) => ended('Сбой программы: ' + e.message);
    worker.postMessage({t: 'start', args: fullArgs, help, files});
  }

  // The copy of a changed text that a closed page kept is offered at the next start. Opened,
  // it is the changed text of its own file: a save writes the file, and the editor removes the
  // copy.
  async function offerKept() {
    const folder = await folderFiles();
    const names = folder.map(([name]) => name).filter((n) => /\.save$/i.test(n));
    // While another page of the site is open, the copies may be its texts, still in its editor.
    if (names.length === 0 || othersOpen) return;
    const name = names[0];
    const fileName = name.replace(/\.save$/i, '');
    notice.replaceChildren(`Сохранён изменённый текст: ${name} `);
    const open = document.createElement('button');
    open.textContent = 'Открыть';
    open.onclick = async () => {
      notice.hidden = true;
      const stored = folder.find(([n]) => n.toLowerCase() === fileName.toLowerCase());
      start(['--kept-copy=' + name, stored ? stored[0] : fileName]);
    };
    const later = document.createElement('button');
    later.textContent = 'Не сейчас';
    later.onclick = () => { notice.hidden = true; };
    const drop = document.createElement('button');
    drop.textContent = 'Удалить';
    drop.onclick = () => { notice.hidden = true; removeFile(name); };
    notice.append(open, later, drop);
    notice.hidden = false;
  }

  // ---- the page's own buttons -----------------------------------------------------------------
  const uploadInput = document.getElementById('uploadInput');
  document.getElementById('upload').onclick = () => uploadInput.click();
  uploadInput.onchange = async () => {
    for (const f of uploadInput.files) {
      let bytes;
      try {
        bytes = new Uint8Array(await f.arrayBuffer());
      } catch (e) {
        // The file went away or cannot be read since it was chosen.
        say(`Не удалось прочитать ${f.name}`);
        continue;
      }
      await uploadFile(f.name, bytes);
    }
    uploadInput.value = '';
  };
  // A file of that name (the folder's names are case-blind) is replaced only when the user
  // says so; when it is the editor's file, the user chooses between its new text and the
  // editor's.
  async function uploadFile(name, bytes) {
    name = name.replace(/[\\/]/g, '_');
    const folder = await folderFiles();
    const old = folder.find(([n]) => n.toLowerCase() === name.toLowerCase());
    if (old && !sameBytes(old[1], bytes) &&
        await ask(`Файл ${old[0]} уже есть в папке. Заменить его загруженным?`, [['yes', 'Заменить'], ['no', 'Не заменять']]) !== 'yes') {
      say(`Не загружен: ${name}`);
      return;
    }
    let kind = MAIL_PUT;
    if (old && editorState.name.toLowerCase() === old[0].toLowerCase() && !editorState.running) {
      const choice = await ask(`${old[0]} открыт в редакторе. Какой текст оставить в редакторе?`,
                               [['load', 'Загруженный'], ['keep', 'Редактируемый']]);
      if (choice === 'load') kind = MAIL_PUT_AND_LOAD;
    }
    mail(kind, name, bytes);
    say(`Загружен ${name}`);
  }
  document.getElementById('download').onclick = () => mail(MAIL_DOWNLOAD, '');
  document.getElementById('savePicture').onclick = () => {
    pictureCanvas.toBlob((blob) => blob && blob.arrayBuffer().then((b) => downloadBytes('PICTURE.PNG', b, 'image/png')), 'image/png');
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') mail(MAIL_KEEP, '');
  });
  // Closing the page while the text is changed, or while a run goes, asks first.
  window.addEventListener('beforeunload', (e) => {
    if (!worker || !(editorState.modified || editorState.running)) return;
    e.preventDefault();
    e.returnValue = '';
  });
  // The whole screen, and where the browser lets a page have it, the keys it keeps for itself
  // (Ctrl-W, Ctrl-N, Ctrl-T, the function keys) go to the editor.
  const fullButton = document.getElementById('fullscreen');
  fullButton.onclick = async () => {
    try {
      if (document.fullscreenElement) { await document.exitFullscreen(); return; }
      await document.documentElement.requestFullscreen();
      if (navigator.keyboard && navigator.keyboard.lock) await navigator.keyboard.lock();
    } catch (e) {
      say('Браузер не дал странице весь экран');
    }
    typing.focus();
  };
  document.addEventListener('fullscreenchange', () => {
    fullButton.textContent = document.fullscreenElement ? 'Выйти из полного экрана' : 'Во весь экран';
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  });
  window.addEventListener('resize', fit);
  // The list opened or closed changes the screen's room; closed, the keys go to the screen again.
  exerciseBox.addEventListener('toggle', () => { fit(); if (!exerciseBox.open) typing.focus(); });
  // The cursor and blinking characters blink; only their cells are drawn again.
  setInterval(() => {
    blinkOn = !blinkOn;
    if (graphicsOn || !font) return;
    const c = cursorIndex();
    for (let i = 0; i < COLS * ROWS; ++i) {
      if (i !== c && !(cells[i] & 0x8000)) continue;
      drawCell(i, i === c && blinkOn);
      const x = (i % COLS) * CW, y = Math.floor(i / COLS) * CH;
      textContext.putImageData(textImage, 0, 0, x, y, CW, CH);
    }
  }, 266);

  // For tests and screen readers.
  window.korventa = {
    screen: () => screenRows(),
    cursor: () => ({...cursor}),
    state: () => ({...editorState}),
    graphics: () => graphicsOn,
    ready,
    log,
    lastRunMs: null,
    send: (name) => { const s = namedKey(name); if (s) sendChunk(s); },
    files: async () => (await folderFiles()).map(([n]) => n),
    result: (exerciseFile) => getMeta(resultKey(exerciseFile)),
    file: readFile,
    upload: uploadFile,
    download: () => new Promise((resolve) => { downloadWaiter = resolve; mail(MAIL_DOWNLOAD, ''); }),
    picture: () => pictureContext.getImageData(0, 0, 640, 480).data,
  };

  async function main() {
    fit();
    if (!self.crossOriginIsolated) {
      // Shared memory needs an isolated page: the service worker adds what the server did not send.
      if (location.protocol === 'file:') {
        // A folder opened straight from the disk has no workers: any web server serves it.
        notice.textContent = 'Откройте страницу через веб-сервер, например: python3 -m http.server -d ' +
          'ЭТА_ПАПКА, и адрес http://localhost:8000/';
        notice.hidden = false;
        return;
      }
      if (!('serviceWorker' in navigator)) {
        notice.textContent = 'Этот браузер не даёт странице общей памяти: нужен адрес https:// или сервер, ' +
          'посылающий заголовки COOP/COEP.';
        notice.hidden = false;
        return;
      }
      // A reload that passed the service worker by (Shift or Ctrl with the reload) gets a page
      // without the headers: one more reload, an ordinary one, brings them back. Should that
      // not help, the user is told what to do instead of a black screen.
      const tried = Number(sessionStorage.getItem('korventa-isolating')) || 0;
      if (Date.now() - tried < 15000) {
        notice.replaceChildren('Страница открылась без общей памяти, которая нужна программе (так бывает после ' +
          'перезагрузки с Shift или Ctrl-F5). Обновите страницу обычным образом: ');
        const again = document.createElement('button');
        again.textContent = 'Обновить';
        again.onclick = () => { sessionStorage.removeItem('korventa-isolating'); location.replace(location.href); };
        notice.append(again);
        notice.hidden = false;
        return;
      }
      sessionStorage.setItem('korventa-isolating', String(Date.now()));
      const installed = (async () => {
        await navigator.serviceWorker.register('sw.js');
        await navigator.serviceWorker.ready;
      })();
      await Promise.race([installed, new Promise((resolve) => setTimeout(resolve, 5000))]).catch(() => {});
      // Not a reload: after one that passed the service worker by, a reload passes it again.
      location.replace(location.href);
      return;
    }
    sessionStorage.removeItem('korventa-isolating');
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
    font = new Uint8Array(await (await fetch(new URL('font8x16.bin', HERE))).arrayBuffer());
    drawText();
    await openFolder();
    await firstStart();
    await loadExercises();
    othersOpen = await holdPageLock();
    await offerKept();
    let file = params.get('file');
    const run = params.get('run');
    const png = params.get('png');
    const runArgs = () => ['--run', run].concat(png ? ['--graphics-png=' + png] : [],
                                                params.has('trace') ? ['--trace'] : [], params.has('all') ? ['--all'] : []);
    // An exercise opens as its file does in the environment: the task, then the program.
    if (!run && params.get('ex')) {
      const opened = await exerciseFile(params.get('ex'));
      if (opened) {
        file = opened.file;
        openExercise = opened.x;
        document.title = `${opened.x.title} - KORVENTA`;
        await showExercises(openExercise);
      }
    }
    // Without a file named, the page starts on the file edited last.
    let last = file || run ? null : await getMeta('last').catch(() => null);
    if (last && await readFile(last) === undefined) last = null;
    await start(run ? runArgs() : file ? [file] : last ? [last] : []);
    typing.focus();
  }
  main().catch((e) => { console.error('korventa:', e); say(String(e)); });
})();

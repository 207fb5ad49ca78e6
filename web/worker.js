// The program's worker: the WebAssembly module runs here, so that it may block on a key while
// the page stays responsive. The page sends the folder's files and the help file. Every file the
// program puts in place in the folder is handed to the page, which keeps the folder in the
// browser's storage, and the program waits for the page's answer: a write the storage refused,
// or that the user declined because it would replace a file this session never read or one
// that changed since, fails as a full disk would, and the editor says so.
'use strict';
const FOLDER = '/files/';
const STORED_AT = 28;  // the answer's word in the input block (platform/WebConsole.h)
const STORE_OK = 1, STORE_FAILED = 2, STORE_DECLINED = 3;
const EIO = 29, EACCES = 2;

let inputBlock = 0;      // the input block's address, once the program announced it
let checkWrites = true;  // ask before replacing a file; the run mode asks nothing
let quiet = false;       // a file another page stored is being put in place
let forced = false;      // a file the page itself asked about (an upload)
// What this session last read or wrote under each name: a write over a file that differs from
// it replaces what someone else put there.
const seen = new Map();
let firstRead = null;    // the stored text under a name whose start text came from elsewhere
let own = 0;             // reads of this worker's own, which the hooks pass by

function readOwn(path) {
  ++own;
  try { return FS.readFile(path); } finally { --own; }
}

// Temporaries (".NAME.sav…") live only here: the page stores what takes their place.
function folderName(path) {
  if (!path || !path.startsWith(FOLDER)) return null;
  const name = path.slice(FOLDER.length);
  return name.split('/').some((part) => part.startsWith('.')) ? null : name;
}

// Hands the bytes to the page and blocks until it stored them, or could not.
function store(name, bytes) {
  if (quiet) return STORE_OK;
  const check = checkWrites && !forced && !/\.save$/i.test(name);
  const letter = {t: 'store', name, bytes, check, base: seen.has(name) ? seen.get(name) : null, known: seen.has(name)};
  // The run mode has no keyboard, and no block to answer in: its files are stored unasked.
  if (!inputBlock) { postMessage(letter); return STORE_OK; }
  const words = new Int32Array(wasmMemory.buffer, inputBlock, 8);
  Atomics.store(words, STORED_AT / 4, 0);
  postMessage(letter);
  while (Atomics.load(words, STORED_AT / 4) === 0) Atomics.wait(words, STORED_AT / 4, 0, 1000);
  const answer = Atomics.load(words, STORED_AT / 4);
  if (answer === STORE_OK && !forced) seen.set(name, bytes);
  return answer;
}

function refuse(answer) { throw new FS.ErrnoError(answer === STORE_DECLINED ? EACCES : EIO); }

function watchFolder() {
  const open = FS.open, close = FS.close, unlink = FS.unlink, rename = FS.rename;
  FS.open = function (path, flags) {
    const stream = open.apply(this, arguments);
    const name = folderName(stream.path);
    const reading = typeof flags === 'string' ? flags === 'r' : (flags & 3) === 0;
    if (name && reading && !quiet && !own) {
      if (firstRead && firstRead.name === name) { seen.set(name, firstRead.bytes); firstRead = null; }
      else { try { seen.set(name, readOwn(stream.path)); } catch (e) { /* a directory */ } }
    }
    return stream;
  };
  FS.close = function (stream) {
    const written = (stream.flags & 3) !== 0, name = folderName(stream.path);
    const result = close.apply(this, arguments);
    if (written && name) {
      let bytes = null;
      try { bytes = readOwn(stream.path); } catch (e) { /* gone again */ }
      if (bytes) { const answer = store(name, bytes); if (answer !== STORE_OK) refuse(answer); }
    }
    return result;
  };
  FS.unlink = function (path) {
    const full = FS.lookupPath(path).path;
    const result = unlink.apply(this, arguments);
    const name = folderName(full);
    if (name && !quiet) { postMessage({t: 'unlink', name}); seen.delete(name); }
    return result;
  };
  FS.rename = function (from, to) {
    const fullFrom = FS.lookupPath(from).path;
    const fullTo = FS.lookupPath(to, {parent: true}).path + '/' + to.split('/').pop();
    const nameFrom = folderName(fullFrom), nameTo = folderName(fullTo);
    // The new text takes the file's place only once the storage holds it.
    if (nameTo) {
      const answer = store(nameTo, readOwn(fullFrom));
      if (answer !== STORE_OK) refuse(answer);
    }
    const result = rename.apply(this, arguments);
    if (nameFrom && !quiet) { postMessage({t: 'unlink', name: nameFrom}); seen.delete(nameFrom); }
    return result;
  };
}

function putInFolder(name, bytes) {
  const parts = name.split('/');
  let dir = '/files';
  for (const part of parts.slice(0, -1)) {
    dir += '/' + part;
    try { FS.mkdir(dir); } catch (e) { /* already there */ }
  }
  FS.writeFile('/files/' + name, bytes);
}

// Called by the program with a letter from the page: a file another page of the site stored
// (bytes) or removed (null) is put in place here, so that every page sees one folder.
self.korventaFolderChanged = (name, bytes) => {
  quiet = true;
  try {
    if (bytes) putInFolder(name, bytes);
    else FS.unlink('/files/' + name);
  } catch (e) { /* a name that cannot be made here */ } finally { quiet = false; }
};
self.korventaForced = (on) => { forced = on; };
self.korventaAnnounce = (at) => { inputBlock = at; };

self.onmessage = (event) => {
  const start = event.data;
  if (start.t !== 'start') return;
  self.onmessage = null;
  checkWrites = !start.args.includes('--run');
  if (start.startText) firstRead = {name: start.startText.name, bytes: start.startText.base};
  self.Module = {
    arguments: start.args,
    print: (text) => postMessage({t: 'out', text}),
    printErr: (text) => postMessage({t: 'err', text}),
    preRun: [() => {
      FS.mkdir('/korventa');
      FS.writeFile('/korventa/korv.hlp', start.help);
      FS.mkdir('/files');
      for (const [name, bytes] of start.files) putInFolder(name, bytes);
      if (start.startText) putInFolder(start.startText.name, start.startText.bytes);
      FS.chdir('/files');
      watchFolder();
    }],
    onExit: (code) => postMessage({t: 'exit', code}),
    onAbort: (what) => postMessage({t: 'abort', what: String(what)}),
  };
  try {
    importScripts('korventa.js');
  } catch (e) {
    postMessage({t: 'abort', what: String(e)});
  }
};
self.addEventListener('error', (event) => postMessage({t: 'abort', what: String(event.message)}));

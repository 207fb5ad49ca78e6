// The program's worker: the WebAssembly module runs here, so that it may block on a key while
// the page stays responsive. The page sends the folder's files and the help file. Every file the
// program puts in place in the folder is handed to the page, which keeps the folder in the
// browser's storage, and the program waits for the page's answer: a write the storage refused
// fails as a full disk would, and the editor says so. The program asks itself before it writes
// over a file; the page asks only when another page's save of the file has not reached this
// folder yet, which the program cannot know of.
'use strict';
const FOLDER = '/files/';
const STORED_AT = 28;  // the answer's word in the input block (platform/WebConsole.h)
const STORE_OK = 1, STORE_DECLINED = 3;
const EIO = 29, EACCES = 2;

let inputBlock = 0;      // the input block's address, once the program announced it
let quiet = false;       // a file another page stored is being put in place
let forced = false;      // a file the page itself asked about (an upload)

// Temporaries (".NAME.sav…") live only here: the page stores what takes their place.
function folderName(path) {
  if (!path || !path.startsWith(FOLDER)) return null;
  const name = path.slice(FOLDER.length);
  return name.split('/').some((part) => part.startsWith('.')) ? null : name;
}

// What the folder holds under a full path, or null.
function heldAt(path) {
  try { return FS.readFile(path); } catch (e) { return null; }
}

// Hands the bytes to the page and blocks until it stored them, or could not. `before`: what
// this folder held under the name before the write.
function store(name, bytes, before) {
  if (quiet) return STORE_OK;
  // The run mode has no keyboard, and no block to answer in: its files are stored unasked.
  if (!inputBlock) { postMessage({t: 'store', name, bytes, check: false}); return STORE_OK; }
  const check = !forced && !/\.save$/i.test(name);
  const words = new Int32Array(wasmMemory.buffer, inputBlock, 8);
  Atomics.store(words, STORED_AT / 4, 0);
  postMessage({t: 'store', name, bytes, check, before, waits: true});
  while (Atomics.load(words, STORED_AT / 4) === 0) Atomics.wait(words, STORED_AT / 4, 0, 1000);
  return Atomics.load(words, STORED_AT / 4);
}

function refuse(answer) { throw new FS.ErrnoError(answer === STORE_DECLINED ? EACCES : EIO); }

function watchFolder() {
  const open = FS.open, close = FS.close, unlink = FS.unlink, rename = FS.rename;
  // What each file opened for writing held before: the opening may empty it.
  const before = new WeakMap();
  FS.open = function (path, flags) {
    const writing = typeof flags === 'string' ? flags !== 'r' : (flags & 3) !== 0;
    const full = typeof path === 'string' && !path.startsWith('/') ? FS.cwd().replace(/\/$/, '') + '/' + path : path;
    const held = writing && !quiet && folderName(full) ? heldAt(full) : undefined;
    const stream = open.apply(this, arguments);
    if (held !== undefined) before.set(stream, held);
    return stream;
  };
  FS.close = function (stream) {
    const written = (stream.flags & 3) !== 0, name = folderName(stream.path);
    const result = close.apply(this, arguments);
    if (written && name) {
      const bytes = heldAt(stream.path);
      if (bytes) {
        const answer = store(name, bytes, before.has(stream) ? before.get(stream) : null);
        if (answer !== STORE_OK) refuse(answer);
      }
    }
    return result;
  };
  FS.unlink = function (path) {
    const full = FS.lookupPath(path).path;
    const result = unlink.apply(this, arguments);
    const name = folderName(full);
    if (name && !quiet) postMessage({t: 'unlink', name});
    return result;
  };
  FS.rename = function (from, to) {
    const fullFrom = FS.lookupPath(from).path;
    const fullTo = FS.lookupPath(to, {parent: true}).path + '/' + to.split('/').pop();
    const nameFrom = folderName(fullFrom), nameTo = folderName(fullTo);
    // The new text takes the file's place only once the storage holds it.
    if (nameTo) {
      const answer = store(nameTo, FS.readFile(fullFrom), heldAt(fullTo));
      if (answer !== STORE_OK) refuse(answer);
    }
    const result = rename.apply(this, arguments);
    if (nameFrom && !quiet) postMessage({t: 'unlink', name: nameFrom});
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
// (bytes) or removed (null) is put in place here, so that every page sees one folder. A stored
// file is a new file here, as a save makes it: the editor tells a file changed on the disk by
// its stamp, and the folder's times count only whole seconds.
self.korventaFolderChanged = (name, bytes) => {
  quiet = true;
  try {
    try { FS.unlink('/files/' + name); } catch (e) { /* not here yet */ }
    if (bytes) putInFolder(name, bytes);
  } catch (e) { /* a name that cannot be made here */ } finally { quiet = false; }
};
self.korventaForced = (on) => { forced = on; };
self.korventaAnnounce = (at) => { inputBlock = at; };

self.onmessage = (event) => {
  const start = event.data;
  if (start.t !== 'start') return;
  self.onmessage = null;
  self.Module = {
    arguments: start.args,
    print: (text) => postMessage({t: 'out', text}),
    printErr: (text) => postMessage({t: 'err', text}),
    preRun: [() => {
      FS.mkdir('/korventa');
      FS.writeFile('/korventa/korv.hlp', start.help);
      FS.mkdir('/files');
      for (const [name, bytes] of start.files) putInFolder(name, bytes);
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

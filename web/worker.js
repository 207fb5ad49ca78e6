// The program's worker: the WebAssembly module runs here, so that it may block on a key while
// the page stays responsive. The page sends the folder's files and the help file; every file the
// program writes, renames or removes in the folder goes back to the page, which keeps the
// folder in the browser's storage.
'use strict';
const FOLDER = '/files/';

function sendFile(path) {
  if (!path.startsWith(FOLDER)) return;
  try {
    const bytes = FS.readFile(path);
    postMessage({t: 'file', name: path.slice(FOLDER.length), bytes}, [bytes.buffer]);
  } catch (e) { /* a directory, or gone again */ }
}

function watchFolder() {
  const close = FS.close, unlink = FS.unlink, rename = FS.rename;
  FS.close = function (stream) {
    const written = (stream.flags & 3) !== 0, path = stream.path;
    const result = close.apply(this, arguments);
    if (written && path) sendFile(path);
    return result;
  };
  FS.unlink = function (path) {
    const full = FS.lookupPath(path).path;
    const result = unlink.apply(this, arguments);
    if (full.startsWith(FOLDER)) postMessage({t: 'unlink', name: full.slice(FOLDER.length)});
    return result;
  };
  FS.rename = function (from, to) {
    const fullFrom = FS.lookupPath(from).path;
    const result = rename.apply(this, arguments);
    const fullTo = FS.lookupPath(to).path;
    if (fullFrom.startsWith(FOLDER)) postMessage({t: 'unlink', name: fullFrom.slice(FOLDER.length)});
    sendFile(fullTo);
    return result;
  };
}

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
      for (const [name, bytes] of start.files) {
        const parts = name.split('/');
        let dir = '/files';
        for (const part of parts.slice(0, -1)) {
          dir += '/' + part;
          try { FS.mkdir(dir); } catch (e) { /* already there */ }
        }
        FS.writeFile('/files/' + name, bytes);
      }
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

#!/usr/bin/env bash
# Builds the browser edition: the WebAssembly module (Emscripten), and around it the site, a
# folder any static web server can serve: the page, the help file, the screen font, the
# example programs and the exercises. Installs what it needs (Debian's packages) when missing,
# like setup-debian.sh. The last line printed is the site folder.
#
# usage: tools/build-web.sh [BUILD-DIR]      (default: build-web; the site is BUILD-DIR/site)
#        tools/build-web.sh --stamp FILES-DIR SITE-DIR
#
# The site's files (the exercises among them) but the page's address (index.html), the service
# worker and the examples go into a folder named after their contents, v/VERSION/, which
# index.html and sw.js name: a deployment reaches the browser whole, and no page mixes the files
# of two. --stamp does only that step, from a folder of the files as they are in web/ and the
# build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

stamp() {
    python3 - "$1" "$2" <<'PY'
import hashlib, json, os, re, shutil, sys, urllib.parse
files, site = sys.argv[1], sys.argv[2]
unversioned = {"index.html", "sw.js", "_headers", ".htaccess", "examples"}
versioned = sorted(n for n in os.listdir(files) if n not in unversioned)
# A versioned folder (the exercises) is versioned file by file, its paths in the digest.
def inside(name):
    top = os.path.join(files, name)
    if not os.path.isdir(top):
        return [name]
    return sorted(os.path.relpath(os.path.join(d, f), files).replace(os.sep, "/")
                  for d, _, names in os.walk(top) for f in names)
paths = [p for name in versioned for p in inside(name)]
digest = hashlib.sha256()
for name in paths:
    digest.update(name.encode() + b"\0" + open(os.path.join(files, name), "rb").read() + b"\0")
version = digest.hexdigest()[:12]
if os.path.exists(site):
    shutil.rmtree(site)
os.makedirs(os.path.join(site, "v", version))
for name in paths:
    os.makedirs(os.path.dirname(os.path.join(site, "v", version, name)), exist_ok=True)
    shutil.copy2(os.path.join(files, name), os.path.join(site, "v", version, name))
for name in unversioned - {"index.html", "sw.js"}:
    source = os.path.join(files, name)
    if os.path.isdir(source):
        shutil.copytree(source, os.path.join(site, name))
    elif os.path.exists(source):
        shutil.copy2(source, os.path.join(site, name))
page = open(os.path.join(files, "index.html"), encoding="utf-8").read()
page = re.sub(r'(src|href)="([^"/:]+)"',
              lambda m: '%s="%s"' % (m.group(1), "v/%s/%s" % (version, m.group(2)) if m.group(2) in versioned else m.group(2)),
              page)
open(os.path.join(site, "index.html"), "w", encoding="utf-8").write(page)
worker = open(os.path.join(files, "sw.js"), encoding="utf-8").read()
precached = ["index.html"] + ["v/%s/%s" % (version, urllib.parse.quote(n)) for n in paths]
worker, n1 = re.subn(r"^const VERSION = .*;$", "const VERSION = %s;" % json.dumps(version), worker, flags=re.M)
worker, n2 = re.subn(r"^const FILES = .*;$", "const FILES = %s;" % json.dumps(precached), worker, flags=re.M)
assert n1 == 1 and n2 == 1, "build-web: sw.js names no VERSION or FILES"
open(os.path.join(site, "sw.js"), "w", encoding="utf-8").write(worker)
PY
}

if [ "${1:-}" = "--stamp" ]; then
    stamp "$2" "$3"
    exit 0
fi
out=$(realpath -m "${1:-$root/build-web}")
jobs=$(nproc 2>/dev/null || echo 2)

packages=(emscripten cmake g++ make)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Debian's emcc runs offline on the machine's node once it finds its helper modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

mkdir -p "$out/tools"
# The help compiler runs on the build machine.
c++ -std=c++20 -O2 -I"$root/src" -o "$out/tools/helpc" "$root/tools/helpc/helpc.cpp" \
    "$root/src/ide/HelpCompiler.cpp" "$root/src/ide/HelpFile.cpp" "$root/src/platform/Cp866.cpp"

emcmake cmake -S "$root" -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release -DKORVENTA_WEB_STACK=1048576 >/dev/null
cmake --build "$out/wasm" -j"$jobs"

site="$out/files"
rm -rf "$site"
mkdir -p "$site/examples"
cp "$out/wasm/korventa.js" "$out/wasm/korventa.wasm" "$site/"
cp "$root"/web/* "$site/"
cp "$root"/web/.htaccess "$site/" 2>/dev/null || true
"$out/tools/helpc" "$root/help/korv.help.txt" "$site/korv.hlp"
"$root/tools/web-font.sh" "$out/font" "$site/font8x16.bin"
( cd "$root/examples" && for f in *; do [ -f "$f" ] && cp "$f" "$site/examples/"; done )
python3 - "$site" "$root/src/platform/Cp866.cpp" "$root/exercises" <<'PY'
import json, os, re, shutil, sys
site = sys.argv[1]
# The page shows the screen's characters with the program's own CP866 table.
source = open(sys.argv[2], encoding="utf-8").read()
body = re.search(r"kCp866ToUnicode\[256\] = \{(.*?)\};", source, re.S).group(1)
table = [int(v, 16) for v in re.findall(r"0x[0-9A-Fa-f]+", body)]
assert len(table) == 256, "build-web: the CP866 table has %d entries" % len(table)
open(os.path.join(site, "cp866.js"), "w").write(
    "// Generated from the program's CP866 table.\nconst CP866 = %s;\n" % json.dumps(table))
names = sorted(os.listdir(os.path.join(site, "examples")))
json.dump(names, open(os.path.join(site, "examples", "index.json"), "w"))
# The exercises: each folder's exercise file (its model and wrong solutions stay behind), and
# the list the page shows, titled as the files' title lines title them.
def text(path):
    data = open(path, "rb").read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp866")
def key(lines, *words):
    for line in lines:
        m = re.match(r"\s*([^:\s]+)\s*:\s*(.*?)\s*$", line)
        if m and m.group(1).lower() in words:
            return m.group(2)
        if line.startswith("=="):
            break
    return None
exercises, files = [], set()
os.makedirs(os.path.join(site, "exercises"))
for folder in sorted(os.listdir(sys.argv[3])):
    found = sorted(f for f in os.listdir(os.path.join(sys.argv[3], folder)) if f.lower().endswith(".txt"))
    if not found:
        continue
    assert len(found) == 1, "build-web: %s has %d exercise files" % (folder, len(found))
    name = found[0]
    assert name.lower() not in files, "build-web: two exercises named %s" % name
    files.add(name.lower())
    lines = text(os.path.join(sys.argv[3], folder, name)).splitlines()
    title = key(lines, "название", "title")
    assert title, "build-web: %s has no title" % name
    exercises.append({"name": folder, "file": name, "title": title,
                      "titleEn": key(lines, "название.en", "title.en") or title})
    shutil.copy2(os.path.join(sys.argv[3], folder, name), os.path.join(site, "exercises", name))
json.dump(exercises, open(os.path.join(site, "exercises", "index.json"), "w", encoding="utf-8"), ensure_ascii=False)
PY
stamp "$site" "$out/site"
echo "$out/site"

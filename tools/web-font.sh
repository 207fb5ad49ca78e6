#!/usr/bin/env bash
# The browser edition's screen font: the 8 x 16 CP866 console font of Debian's console-data
# package, as 256 glyphs of 16 row bytes in code order (4096 bytes).
#
# usage: tools/web-font.sh WORK-DIR OUTPUT
set -euo pipefail
work=$1
output=$2
mkdir -p "$work"
font="$work/usr/share/consolefonts/cp866-8x16.psf.gz"
if [ ! -f "$font" ]; then
    deb=$(ls "$work"/console-data_*.deb 2>/dev/null | head -1 || true)
    if [ -z "$deb" ]; then
        # A machine that never read the package lists reads them first.
        if ! ( cd "$work" && apt-get download console-data >/dev/null 2>&1 ); then
            if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
            $sudo apt-get update -q >/dev/null
            ( cd "$work" && apt-get download console-data >/dev/null )
        fi
        deb=$(ls "$work"/console-data_*.deb | head -1)
    fi
    dpkg-deb -x "$deb" "$work"
fi
python3 - "$font" "$output" <<'PY'
import gzip, sys
data = gzip.open(sys.argv[1]).read()
# PSF1: magic 36 04, mode, bytes per glyph; mode 0 is 256 glyphs without a Unicode table.
if data[:2] != b"\x36\x04" or data[3] != 16:
    sys.exit("web-font: not an 8x16 PSF1 font: " + sys.argv[1])
open(sys.argv[2], "wb").write(data[4:4 + 256 * 16])
PY

#!/usr/bin/env bash
# Builds the Debian package and checks it as a lab machine would meet it: the package's
# dependencies and files, and the installed program unpacked into a scratch root (dpkg -x),
# started from other directories: --version and --help, a run of an installed example, a
# picture saved as PNG, and the help file found by the environment (F1) from a directory
# without korv.hlp; then, with the installed korv.hlp taken away, F1 must say it is missing.
# Usage: tools/check-package.sh [BUILD_DIR]   (default build-package; the .deb stays there)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=${1:-build-package}
jobs=$(nproc 2>/dev/null || echo 2)

fail() { echo "check-package: FAIL: $*" >&2; exit 1; }
note() { echo "check-package: $*"; }

# dpkg-shlibdeps (dpkg-dev) and file read the program's libraries; tmux drives the environment.
missing=()
for p in dpkg-dev file tmux; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The package.
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKORVENTA_TESTS=OFF
cmake --build "$build" -j"$jobs"
rm -f "$build"/korventa_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/korventa_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $build, found: ${debs[*]}"
deb=$(realpath "${debs[0]}")
note "package $deb"

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6 libpng16-16; do
    grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
# The graphics libraries are opened only to show a picture: recommended, never required, and
# only by a build that can use them.
recommends=$(dpkg-deb -f "$deb" Recommends)
recommended=$(tr ',|' '\n\n' <<<"$recommends" | sed 's/^ *//; s/ .*//')
for pair in SDL2:libsdl2-2.0-0 CHAFA:libchafa0; do
    lib=${pair#*:}
    grep -qxF "$lib" <<<"$names" && fail "Depends names $lib: $depends"
    if grep -qx "${pair%%:*}_FOUND:INTERNAL=1" "$build/CMakeCache.txt"; then
        grep -qxF "$lib" <<<"$recommended" || fail "Recommends lacks $lib: $recommends"
    fi
done

work=$(mktemp -d)
socket="korventa-package-$$"
T() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { T kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

root=$work/root
mkdir "$root"
dpkg -x "$deb" "$root"
bin=$root/usr/bin/korventa
for f in usr/bin/korventa usr/share/korventa/korv.hlp usr/share/man/man1/korventa.1.gz \
         usr/share/doc/korventa/examples/FAMILY.PRO usr/share/doc/korventa/examples/HOUSE.PRO; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
[ -x "$bin" ] || fail "/usr/bin/korventa is not executable"
installed=$(cd "$root/usr/share/doc/korventa/examples" && ls ./*.PRO | wc -l)
shipped=$(cd "$src/examples" && ls ./*.PRO | wc -l)
[ "$installed" -eq "$shipped" ] || fail "$installed examples installed, $shipped in the source"
if ldd "$bin" | grep -q "not found"; then fail "libraries missing: $(ldd "$bin" | grep 'not found')"; fi
if ldd "$bin" | grep -qE "libSDL2|libchafa"; then fail "the program loads the graphics libraries at start"; fi

# The manual page reads without warnings.
if command -v man > /dev/null; then
    warnings=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/korventa.1.gz" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "the manual page: $warnings"
fi

# The command line, from a directory of its own.
mkdir "$work/class"
cd "$work/class"
[ "$("$bin" --version)" = "korventa $version" ] || fail "--version says: $("$bin" --version)"
"$bin" --help | grep -q -- "--run FILE" || fail "--help does not show the usage"

# An installed example, run from a copy as a student would.
cp "$root/usr/share/doc/korventa/examples/FAMILY.PRO" "$root/usr/share/doc/korventa/examples/HOUSE.PRO" .
out=$(printf 'мать(_М, анна).\n\n' | "$bin" --run FAMILY.PRO)
grep -q "Внуки: анна сергей борис ольга" <<<"$out" || fail "FAMILY.PRO: $out"
grep -q "_М = мария" <<<"$out" || fail "FAMILY.PRO did not answer the typed query: $out"
printf '\n' | "$bin" --run HOUSE.PRO --graphics-png=house.png > /dev/null
[ "$(head -c 8 house.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "HOUSE.PRO wrote no PNG picture"
note "the installed program runs the examples"

# Help in the environment, from a directory without korv.hlp: F1 shows the contents, or
# says "Нет файла korv.hlp" when there is no help file to be found.
wait_for() {  # wait_for TEXT SECONDS
    local i
    for ((i = 0; i < $2 * 20; i++)); do
        T capture-pane -p -t pkg 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    return 1
}
help_screen() {  # help_screen DIR: the screen after F1 in an environment started in DIR
    T new-session -d -s pkg -x 80 -y 25 -c "$1" -e LANG=C.UTF-8 -e TERM=xterm-256color \
        "'$bin'; echo EXIT=\$?; sleep 60"
    T set -s escape-time 0
    wait_for "F1 Подсказка" 15 || fail "the environment did not start: $(T capture-pane -p -t pkg)"
    T send-keys -t pkg -H 1b 4f 50  # F1
    wait_for "Содержание" 5 || wait_for "korv.hlp" 1 || true
    T capture-pane -p -t pkg
    T send-keys -t pkg -H 1b        # Esc: out of the help or the message
    sleep 0.3
    T send-keys -t pkg -H 1b 78     # Alt-X
    wait_for "EXIT=0" 5 || fail "the environment did not end with 0: $(T capture-pane -p -t pkg)"
    T kill-server 2>/dev/null || true
}
mkdir "$work/elsewhere"
screen=$(help_screen "$work/elsewhere")
grep -q "Нет файла korv.hlp" <<<"$screen" && fail "F1 found no help file: $screen"
grep -q "Содержание" <<<"$screen" || fail "F1 did not show the help's contents: $screen"
[ ! -e "$work/elsewhere/korv.hlp" ] || fail "korv.hlp appeared in the current directory"
note "F1 finds the installed korv.hlp from another directory"

if [ -e /usr/share/korventa/korv.hlp ]; then
    note "skipped the check without korv.hlp: /usr/share/korventa/korv.hlp is installed here"
else
    mv "$root/usr/share/korventa/korv.hlp" "$work/korv.hlp.away"
    screen=$(help_screen "$work/elsewhere")
    grep -q "Нет файла korv.hlp" <<<"$screen" || fail "F1 without korv.hlp: $screen"
    mv "$work/korv.hlp.away" "$root/usr/share/korventa/korv.hlp"
    note "without the installed korv.hlp, F1 says the help file is missing"
fi
note "passed"

#!/usr/bin/env bash
# Transcript tests: each case file in cases/ holds a program, the keys typed on standard input
# and the standard output expected of `korventa --run`. Sections start with a line "=== NAME":
#   program   the program text (UTF-8 here; run as CP866 with CR LF, as the editor saves it)
#   utf8program  instead: the program text as it stands here (UTF-8, LF line ends)
#   example NAME  instead of a program: the file examples/NAME of the source tree, as it is
#   keys      the keys; each line ends with Enter, backslash escapes as printf %b reads them
#   args      extra options (--all, --trace, --markers=D)
#   expected  standard output; carriage returns, bells and backspaces are shown as <CR>,
#             <BEL> and <BS>; trailing line ends do not count
#   status    expected exit status (default 0)
#   stderr    standard error expected (checked only where the section is given)
#   unlike OPTION  a reason, on the section's lines, why the case cannot give the same output
#             when OPTION is added to every run (below): there the case is skipped
#   file NAME a file put beside the program before the run (UTF-8 here, CP866 with CR LF there)
#   utf8file NAME a file put beside the program as it stands here (UTF-8, LF line ends)
#   link NAME a symbolic link put beside the program, to the path on the section's one line
#   after NAME what file NAME must hold after the run (shown as UTF-8, CR LF as line ends)
#   png NAME  pixels of the graphics snapshot NAME (give --graphics-png=NAME in args): lines
#             "X Y COLOUR", X and Y a number or a range A..B, COLOUR an index 0..15 or #RRGGBB,
#             checked by korventa_png_pixels beside KORVENTA; the one word "absent": no such file
# Usage: run.sh KORVENTA DIR [CASE...]
# TRANSCRIPT_ADD_ARGS: options added to every run, with the same output expected (--literal:
# the interpreter without its short cuts must answer as with them).
set -u
korventa=$(realpath "$1")
pixels=${KORVENTA_PNG_PIXELS:-$(dirname "$korventa")/korventa_png_pixels}
unset KORVENTA_GRAPHICS  # no display from the environment of whoever runs the tests
dir=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section() {  # section NAME FILE: the section's lines
    awk -v want="$1" '
        /^=== / { cur = substr($0, 5); next }
        cur == want { print }
    ' "$2"
}

has_section() { grep -q "^=== $1\$" "$2"; }

failures=0
count=0
skipped=0
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=("$dir"/cases/*.t)
for t in "${cases[@]}"; do
    name=$(basename "$t" .t)
    skip=""
    for option in ${TRANSCRIPT_ADD_ARGS:-}; do
        if has_section "unlike $option" "$t"; then skip=$option; fi
    done
    if [ -n "$skip" ]; then
        skipped=$((skipped + 1))
        echo "SKIP $name with $skip: $(section "unlike $skip" "$t" | tr '\n' ' ')"
        continue
    fi
    count=$((count + 1))
    rm -rf "$work/run" && mkdir "$work/run"
    example=$(sed -n 's/^=== example //p' "$t")
    if [ -n "$example" ]; then
        cp "$dir/../../examples/$example" "$work/run/PROG.PRO"
    elif has_section utf8program "$t"; then
        section utf8program "$t" > "$work/run/PROG.PRO"
    else
        section program "$t" | iconv -f UTF-8 -t CP866 | sed 's/$/\r/' > "$work/run/PROG.PRO"
    fi
    grep '^=== utf8file ' "$t" | while read -r _ _ fname; do
        section "utf8file $fname" "$t" > "$work/run/$fname"
    done
    grep '^=== file ' "$t" | while read -r _ _ fname; do
        section "file $fname" "$t" | iconv -f UTF-8 -t CP866 | sed 's/$/\r/' > "$work/run/$fname"
    done
    grep '^=== link ' "$t" | while read -r _ _ fname; do
        ln -s "$(section "link $fname" "$t")" "$work/run/$fname"
    done
    if has_section keys "$t"; then
        printf '%b' "$(section keys "$t"; echo x)" | sed '$ s/x$//' > "$work/keys"
    else
        : > "$work/keys"
    fi
    args="$(section args "$t") ${TRANSCRIPT_ADD_ARGS:-}"
    want_status=$(section status "$t")
    want_status=${want_status:-0}
    # shellcheck disable=SC2086
    (cd "$work/run" && timeout 60 "$korventa" --run PROG.PRO $args < ../keys > ../out 2> ../err)
    status=$?
    actual=$(sed 's/\r/<CR>/g; s/\x07/<BEL>/g; s/\x08/<BS>/g' "$work/out")
    expected=$(section expected "$t")
    if [ -n "${TRANSCRIPT_SHOW:-}" ]; then printf '%s\n' "$actual"; echo "[status $status]"; continue; fi
    files_ok=1
    for fname in $(grep '^=== after ' "$t" | cut -d' ' -f3); do
        want=$(section "after $fname" "$t")
        got=$(iconv -f CP866 -t UTF-8 "$work/run/$fname" 2>/dev/null | sed 's/\r$//')
        if [ "$want" != "$got" ]; then
            files_ok=0
            echo "FAIL $name: file $fname"
            diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | head -20
        fi
    done
    while read -r _ _ fname; do
        want=$(section "png $fname" "$t")
        if [ "$want" = absent ]; then
            [ -e "$work/run/$fname" ] || continue
            files_ok=0
            echo "FAIL $name: picture $fname was written"
        elif [ ! -e "$work/run/$fname" ]; then
            files_ok=0
            echo "FAIL $name: picture $fname was not written"
        elif ! printf '%s\n' "$want" | "$pixels" "$work/run/$fname" > "$work/pixels" 2>&1; then
            files_ok=0
            echo "FAIL $name: picture $fname"
            head -20 "$work/pixels"
        fi
    done < <(grep '^=== png ' "$t")
    [ "$files_ok" = 1 ] || failures=$((failures + 1))
    if has_section stderr "$t" && [ "$(section stderr "$t")" != "$(cat "$work/err")" ]; then
        failures=$((failures + 1))
        echo "FAIL $name: standard error"
        diff <(section stderr "$t") "$work/err" | head -20
    fi
    if [ "$actual" != "$expected" ] || [ "$status" != "$want_status" ]; then
        failures=$((failures + 1))
        echo "FAIL $name (status $status, expected $want_status)"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | head -40
        [ -s "$work/err" ] && head -5 "$work/err"
    fi
done
echo "$((count - failures)) of $count transcripts passed${TRANSCRIPT_ADD_ARGS:+ with $TRANSCRIPT_ADD_ARGS}"
[ "$skipped" -eq 0 ] || echo "$skipped skipped"
[ "$failures" -eq 0 ]

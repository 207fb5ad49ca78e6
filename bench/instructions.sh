#!/usr/bin/env bash
# Instructions executed (valgrind's cachegrind, without its cache model) by SWI-Prolog and two
# korventa builds on the reference set, the broad set and the project's own programs: a count
# that repeats to a hundredth of a percent, where the seconds of a shared machine drift by a
# factor of two. Prints each program's counts in millions, the new build's change and both
# builds' ratios to swipl, then the geometric means over each set. The runs go in parallel.
# Usage: bench/instructions.sh OLD_KORVENTA NEW_KORVENTA
#        (environment: SHARED_BENCH, the reference set's directory; JOBS, runs at once)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${SHARED_BENCH:-$root/../shared/bench}
old=$(realpath "$1") new=$(realpath "$2")
jobs=${JOBS:-$(nproc)}
for tool in valgrind swipl; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (apt-get install $tool)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ref=(nrev queens deriv query)
mapfile -t broad < <(cd "$root/bench/broad" && ls ./*.pro | sed 's|^\./||; s|\.pro$||')
mapfile -t own < <(cd "$root/bench/programs" && ls ./*.pro | sed 's|^\./||; s|\.pro$||')
for n in "${ref[@]}"; do cp "$shared/$n.pro" "$shared/$n.pl" "$work/"; done
for n in "${broad[@]}"; do cp "$root/bench/broad/$n.pro" "$work/"; done
for n in "${own[@]}"; do cp "$root/bench/programs/$n.pro" "$work/"; done
cp "$root/bench/broad/conv.py" "$work/"
(cd "$work" && python3 conv.py "${broad[@]}")

# One line per run: NAME SYSTEM COUNT.
{
    for n in "${ref[@]}" "${broad[@]}"; do echo "$n swipl"; done
    for n in "${ref[@]}" "${broad[@]}" "${own[@]}"; do echo "$n old"; echo "$n new"; done
} | (cd "$work" && xargs -P "$jobs" -L 1 sh -c '
    case $1 in
        swipl) set -- "$0" "$1" swipl -O -q -g main -t halt "$0.pl" ;;
        old) set -- "$0" "$1" "'"$old"'" --run "$0.pro" ;;
        new) set -- "$0" "$1" "'"$new"'" --run "$0.pro" ;;
    esac
    name=$1 system=$2
    shift 2
    count=$(valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" \
                </dev/null 2>&1 >/dev/null | sed -n "s/.*I *refs: *//p" | tr -d ,)
    echo "$name $system ${count:-none}"
') >"$work/counts"

python3 - "$work/counts" "${#ref[@]}" "${#broad[@]}" "${ref[@]}" "${broad[@]}" "${own[@]}" <<'EOF'
import math, sys
counts = {}
for line in open(sys.argv[1]):
    name, system, value = line.split()
    counts.setdefault(name, {})[system] = float(value) / 1e6 if value != "none" else None
nref, nbroad = int(sys.argv[2]), int(sys.argv[3])
names = sys.argv[4:]
sets = [("reference set", names[:nref]), ("broad set", names[nref:nref + nbroad]),
        ("project programs", names[nref + nbroad:])]
print(f"{'program':<11} {'swipl':>9} {'old':>9} {'new':>9} {'change':>8} {'old/swipl':>9} {'new/swipl':>9}")
def cell(v, fmt):
    return format(v, fmt) if v is not None else ""
for n in names:
    c = counts.get(n, {})
    s, o, w = c.get("swipl"), c.get("old"), c.get("new")
    change = 100 * (w / o - 1) if o and w else None
    print(f"{n:<11} {cell(s, '9.1f'):>9} {cell(o, '9.1f'):>9} {cell(w, '9.1f'):>9} "
          f"{cell(change, '+7.1f'):>7}% {cell(o / s if s and o else None, '9.2f'):>9} "
          f"{cell(w / s if s and w else None, '9.2f'):>9}")
def geo(values):
    values = [v for v in values if v]
    return math.exp(sum(map(math.log, values)) / len(values)) if values else float("nan")
for label, part in sets:
    c = [counts.get(n, {}) for n in part]
    line = f"geometric mean over the {label} ({len(part)}): change {100 * (geo([x.get('new') / x.get('old') for x in c if x.get('old') and x.get('new')]) - 1):+.1f} %"
    if all(x.get("swipl") for x in c):
        line += (f", old/swipl {geo([x['old'] / x['swipl'] for x in c if x.get('old')]):.2f}"
                 f", new/swipl {geo([x['new'] / x['swipl'] for x in c if x.get('new')]):.2f}")
    print(line)
EOF

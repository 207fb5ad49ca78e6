#!/usr/bin/env bash
# The benchmarks: builds the release binary (tools/build-release.sh), installs the reference
# systems when they are missing (swi-prolog-nox, gprolog), and times, with the shared runner,
# the shared reference set side by side with the broad set of classic programs (bench/broad),
# then the project's own programs (bench/programs). Prints their tables, and for the first
# the geometric means of korventa/swipl over the reference set and over the broad set.
# Usage: bench/run.sh [REPS]    (environment: SHARED_BENCH, the reference set's directory;
#                                BROAD, the broad programs to run, default all of them)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${SHARED_BENCH:-$root/../shared/bench}
export REPS=${1:-${REPS:-5}}

missing=()
command -v swipl >/dev/null 2>&1 || missing+=(swi-prolog-nox)
command -v gprolog >/dev/null 2>&1 || missing+=(gprolog)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

# The profile-guided release build, trained on bench/programs only: neither the reference
# set nor the broad set is ever part of its training.
korventa=$("$root/tools/build-release.sh" "$root/build-release")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The programs of a directory copied into their own place beside the runner, with the
# standard twins made there by the directory's converter.
stage() {  # source-dir converter destination names...
    local src=$1 conv=$2 dest=$3 n
    shift 3
    mkdir -p "$dest"
    cp "$shared/run.sh" "$dest/"
    cp "$conv" "$dest/conv.py"
    for n in "$@"; do cp "$src/$n.pro" "$src/$n.expected" "$dest/"; done
    (cd "$dest" && python3 conv.py "$@")
}
names_in() { local p; for p in "$1"/*.pro; do basename "$p" .pro; done; }

# The reference set keeps its twins as they are; the broad set's are made afresh.
ref=(nrev queens deriv query)
read -r -a broad <<<"${BROAD:-$(names_in "$root/bench/broad" | tr '\n' ' ')}"
mkdir -p "$work/set"
cp "$shared/run.sh" "$work/set/"
for n in "${ref[@]}"; do cp "$shared/$n.pro" "$shared/$n.pl" "$shared/$n.expected" "$work/set/"; done
stage "$root/bench/broad" "$root/bench/broad/conv.py" "$work/broad" "${broad[@]}"
for n in "${broad[@]}"; do cp "$work/broad/$n.pro" "$work/broad/$n.pl" "$work/broad/$n.expected" "$work/set/"; done

echo "== the reference set and the broad set"
BENCHES="${ref[*]} ${broad[*]}" "$work/set/run.sh" "$korventa" | tee "$work/set.out"
# The geometric means of the k/swipl column (the table's 6th field) over each part.
geomean() {  # part-name names...
    local part=$1
    shift
    awk -v part="$part" -v names=" $* " '
        index(names, " " $1 " ") && $6 ~ /^[0-9.]+$/ { s += log($6); n++ }
        END { if (n) printf "geometric mean korventa/swipl over the %s (%d): %.2f\n", part, n, exp(s / n)
              else printf "geometric mean korventa/swipl over the %s: none\n", part }' "$work/set.out"
}
geomean "reference set" "${ref[@]}"
geomean "broad set" "${broad[@]}"

# The project's own programs run through the same runner, beside their standard versions.
mapfile -t own < <(names_in "$root/bench/programs")
stage "$root/bench/programs" "$shared/conv.py" "$work/own" "${own[@]}"
echo "== the project's own programs"
BENCHES="${own[*]}" "$work/own/run.sh" "$korventa"

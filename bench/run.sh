#!/usr/bin/env bash
# The benchmarks: builds the release binary (tools/build-release.sh), installs the reference
# systems when they are missing (swi-prolog-nox, gprolog), and times the shared reference set
# and the project's own programs (bench/programs) side by side with the shared runner. Prints
# its tables.
# Usage: bench/run.sh [REPS]    (environment: SHARED_BENCH, the reference set's directory)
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

# The profile-guided release build, trained on bench/programs only: the reference set is
# never part of its training.
korventa=$("$root/tools/build-release.sh" "$root/build-release")

echo "== the reference set"
"$shared/run.sh" "$korventa"

# The project's own programs run through the same runner, beside their standard versions.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$shared/run.sh" "$shared/conv.py" "$work/"
names=()
for p in "$root"/bench/programs/*.pro; do
    n=$(basename "$p" .pro)
    cp "$p" "$root/bench/programs/$n.expected" "$work/"
    names+=("$n")
done
(cd "$work" && python3 conv.py "${names[@]}")
echo "== the project's own programs"
BENCHES="${names[*]}" "$work/run.sh" "$korventa"

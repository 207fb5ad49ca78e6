#!/usr/bin/env bash
# The release program, built twice in one directory: first instrumented and run on the
# training programs (bench/programs: list work, search, arithmetic, the database, the reader),
# then again with the profile those runs wrote, so that the compiler lays out the solver's and
# the matcher's paths as programs take them. Nothing observable changes; only the code's layout
# and inlining do.
# Usage: tools/build-release.sh [BUILD_DIR]    (default: build-release beside this script's tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
profile=$(mkdir -p "$build" && cd "$build" && pwd)/profile
jobs=$(nproc)

rm -rf "$profile"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVENTA_TESTS=OFF \
      -DKORVENTA_PROFILE=generate -DKORVENTA_PROFILE_DIR="$profile" >/dev/null
cmake --build "$build" -j"$jobs" --target korventa >/dev/null
for p in "$root"/bench/programs/*.pro; do
    if ! "$build/korventa" --run "$p" </dev/null >/dev/null; then
        echo "build-release: the training run of $p failed" >&2
        exit 1
    fi
done
cmake -S "$root" -B "$build" -DKORVENTA_PROFILE=use >/dev/null
cmake --build "$build" -j"$jobs" --target korventa >/dev/null
echo "$build/korventa"

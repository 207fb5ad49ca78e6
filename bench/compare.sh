#!/usr/bin/env bash
# Two builds of korventa timed side by side with SWI-Prolog, interleaved: for every program of
# the reference set and the broad set, each round runs swipl, the old build and the new one one
# after the other, so that both builds meet the same load. Prints the median seconds of each, and
# the median over the rounds of each build's ratio to swipl in the same round: the machine's speed
# drifts from one second to the next (on a shared host by as much as a factor of two), and runs
# taken one after the other meet the same speed, so the ratio of a round is steadier than the
# ratio of medians taken at different times. Then the geometric means of the ratios over each set.
# Usage: bench/compare.sh OLD_KORVENTA NEW_KORVENTA [REPS]
#        (environment: SHARED_BENCH, the reference set's directory; BROAD, the broad programs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${SHARED_BENCH:-$root/../shared/bench}
old=$(realpath "$1") new=$(realpath "$2")
reps=${3:-3}
command -v swipl >/dev/null || { echo "swipl is needed (bench/run.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ref=(nrev queens deriv query)
read -r -a broad <<<"${BROAD:-$(cd "$root/bench/broad" && ls ./*.pro | sed 's|^\./||; s|\.pro$||' | tr '\n' ' ')}"
for n in "${ref[@]}"; do cp "$shared/$n.pro" "$shared/$n.pl" "$shared/$n.expected" "$work/"; done
for n in "${broad[@]}"; do cp "$root/bench/broad/$n.pro" "$root/bench/broad/$n.expected" "$work/"; done
cp "$root/bench/broad/conv.py" "$work/"
(cd "$work" && python3 conv.py "${broad[@]}")

# Seconds of one run, or "wrong" when its output lacks a line of NAME.expected.
timed() {  # name command...
    local name=$1 start end
    shift
    start=$(date +%s.%N)
    "$@" >"$work/out" 2>&1 </dev/null || { echo fail; return; }
    end=$(date +%s.%N)
    while IFS= read -r line; do
        line=$(echo "$line" | sed 's/^ *//; s/ *$//')
        [ -z "$line" ] && continue
        sed 's/\r$//; s/^ *//; s/ *$//' "$work/out" | grep -qxF -- "$line" || { echo wrong; return; }
    done <"$work/$name.expected"
    echo "$end - $start" | bc
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
num() { [[ $1 =~ ^[0-9]*\.?[0-9]+$ ]]; }
# The median of a file's figures in a cell of the table; "-" where every run failed or was wrong.
cell() {  # file width precision
    if [ -s "$1" ]; then printf "%$2.$3f" "$(median <"$1")"; else printf "%$2s" -; fi
}

cd "$work"
printf '%-11s %8s %8s %8s %9s %9s\n' bench swipl old new old/swipl new/swipl
for n in "${ref[@]}" "${broad[@]}"; do
    : >"$n.swipl"; : >"$n.old"; : >"$n.new"; : >"$n.rold"; : >"$n.rnew"
    for ((r = 0; r < reps; r++)); do
        s=$(timed "$n" swipl -O -q -g main -t halt "$n.pl")
        o=$(timed "$n" "$old" --run "$n.pro")
        w=$(timed "$n" "$new" --run "$n.pro")
        # A run that failed or printed a wrong answer counts in no figure of its program.
        num "$s" && echo "$s" >>"$n.swipl"
        num "$o" && echo "$o" >>"$n.old"
        num "$w" && echo "$w" >>"$n.new"
        num "$s" && num "$o" && echo "$o / $s" | bc -l >>"$n.rold"
        num "$s" && num "$w" && echo "$w / $s" | bc -l >>"$n.rnew"
    done
    printf '%-11s %s %s %s %s %s\n' "$n" "$(cell "$n.swipl" 8 3)" "$(cell "$n.old" 8 3)" \
        "$(cell "$n.new" 8 3)" "$(cell "$n.rold" 9 2)" "$(cell "$n.rnew" 9 2)"
done | tee table
geo() {  # column names...
    local col=$1
    shift
    awk -v col="$col" -v names=" $* " 'index(names, " " $1 " ") && $col ~ /^[0-9.]+$/ { s += log($col); n++ }
        END { if (n) printf "%.2f", exp(s / n); else printf "-" }' table
}
echo "geometric mean over the reference set (${#ref[@]}): old $(geo 5 "${ref[@]}")  new $(geo 6 "${ref[@]}")"
echo "geometric mean over the broad set (${#broad[@]}): old $(geo 5 "${broad[@]}")  new $(geo 6 "${broad[@]}")"
echo "geometric mean over all $(( ${#ref[@]} + ${#broad[@]} )): old $(geo 5 "${ref[@]}" "${broad[@]}")  new $(geo 6 "${ref[@]}" "${broad[@]}")"

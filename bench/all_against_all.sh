#!/usr/bin/env bash
# Benchmark of the all-against-all MaxSub run: pairs per second and peak
# memory over the first 60 and then all 246 models of CASP10 target T0644.
# Usage: bench/all_against_all.sh [path/to/pelorvaine] [data folder]
set -euo pipefail
cd "$(dirname "$0")/.."

tool=$(realpath "${1:-build/pelorvaine}")
data=$(realpath "${2:-../shared/data}")
list="$data/casp10-T0644.list"
[ -x "$tool" ] || { echo "no tool at $tool (build it first)" >&2; exit 1; }
[ -f "$list" ] || { echo "no model list at $list" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The list names files relative to the data folder's model directory.
sed "s|^|$data/casp10-T0644/|" "$list" > "$work/all.list"

run() {
  local models=$1 extra=$2
  head -n "$models" "$work/all.list" > "$work/models.list"
  local pairs=$((models * (models - 1) / 2))
  (cd "$work" && /usr/bin/time -v "$tool" -l models.list -C 0 $extra > out.txt 2> time.txt) ||
    { echo "run of $models models failed" >&2; cat "$work/time.txt" >&2; exit 1; }
  local cpu peak wall
  cpu=$(sed -n 's/.*CPU time = \([0-9.]*\) seconds.*/\1/p' "$work/out.txt" | tail -n 1)
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\).*/\1/p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): \(.*\)/\1/p' "$work/time.txt")
  awk -v m="$models" -v p="$pairs" -v c="$cpu" -v k="$peak" -v w="$wall" -v x="$extra" 'BEGIN {
    rate = c > 0 ? p / c : 0
    printf "%4d models %6d pairs %-12s scoring %7.2f s  %8.0f pairs/s  peak %6.1f MB  wall %s\n",
           m, p, x, c, rate, k / 1024, w }'
}

echo "tool: $tool"
run 60 ""
run 246 ""
run 246 "-R full.maxsub"

#!/usr/bin/env bash
# Benchmark of the all-against-all MaxSub run: pairs per second and peak
# memory over the first 60 and then all 246 models of CASP10 target T0644,
# then over synthetic sets of 296-residue models that it generates itself
# (bench/synthetic_models.py, seeded), each with and without the full MaxSub
# file (-R), and a row with the peak memory that -R adds.
# Usage: bench/all_against_all.sh [path/to/pelorvaine] [data folder]
# SYNTHETIC_SIZES (default "250 1000") chooses the synthetic set sizes; an
# empty value skips them. A 1,000-model run takes about 27 minutes of one
# core (1,575 to 1,675 s of CPU on our build machine), and each size runs twice.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=$(realpath -m "${1:-build/pelorvaine}")
data=$(realpath -m "${2:-../shared/data}")
sizes=${SYNTHETIC_SIZES-250 1000}
list="$data/casp10-T0644.list"
[ -x "$tool" ] || { echo "no tool at $tool (build it first)" >&2; exit 1; }
[ -f "$list" ] || { echo "no model list at $list" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The list names files relative to the data folder's model directory.
sed "s|^|$data/casp10-T0644/|" "$list" > "$work/casp.list"

# run LIST MODELS LABEL [extra options]: the first MODELS models of LIST.
run() {
  local source=$1 models=$2 label=$3
  shift 3
  head -n "$models" "$source" > "$work/models.list"
  local pairs=$((models * (models - 1) / 2))
  (cd "$work" && /usr/bin/time -v "$tool" -l models.list -C 0 "$@" > out.txt 2> time.txt) ||
    { echo "run of $models models failed" >&2; cat "$work/time.txt" >&2; exit 1; }
  local cpu peak wall
  cpu=$(sed -n 's/.*CPU time = \([0-9.]*\) seconds.*/\1/p' "$work/out.txt" | tail -n 1)
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\).*/\1/p' "$work/time.txt")
  last_peak=$peak
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): \(.*\)/\1/p' "$work/time.txt")
  rm -f "$work/full.maxsub"
  awk -v l="$label" -v m="$models" -v p="$pairs" -v c="$cpu" -v k="$peak" -v w="$wall" -v x="$*" 'BEGIN {
    rate = c > 0 ? p / c : 0
    printf "%-9s %4d models %6d pairs %-15s scoring %8.2f s  %8.0f pairs/s  peak %7.1f MB  wall %s\n",
           l, m, p, x, c, rate, k / 1024, w }'
}

echo "tool: $tool"
run "$work/casp.list" 60 casp
run "$work/casp.list" 246 casp
run "$work/casp.list" 246 casp -R full.maxsub

# peak_row MODELS WITHOUT WITH: what the full MaxSub file adds to the peak.
peak_row() {
  awk -v m="$1" -v a="$2" -v b="$3" 'BEGIN {
    printf "-R memory %4d models: peak %7.1f MB without, %7.1f MB with -R (%+.1f MB)\n",
           m, a / 1024, b / 1024, (b - a) / 1024 }'
}

for n in $sizes; do
  /usr/bin/python3 bench/synthetic_models.py "$n" "$work/synthetic-$n" 1 "$data/pdb-entries"
  run "$work/synthetic-$n/models.list" "$n" synthetic
  without=$last_peak
  run "$work/synthetic-$n/models.list" "$n" synthetic -R full.maxsub
  peak_row "$n" "$without" "$last_peak"
done

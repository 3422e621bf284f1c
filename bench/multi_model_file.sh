#!/usr/bin/env bash
# Benchmark of a refused multi-model file: time, peak memory and lines of
# messages of the tool given one PDB file that holds 300 models (the 20 NMR
# models of 1NI7 from the data folder, 15 times over, between MODEL and
# ENDMDL records, about 55 MB), as the reference of a pair and inside a list.
# Usage: bench/multi_model_file.sh [path/to/pelorvaine] [data folder]
set -euo pipefail
cd "$(dirname "$0")/.."

tool=$(realpath "${1:-build/pelorvaine}")
data=$(realpath "${2:-../shared/data}")
models="$data/nmr-1ni7"
[ -x "$tool" ] || { echo "no tool at $tool (build it first)" >&2; exit 1; }
[ -d "$models" ] || { echo "no NMR models at $models" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((m = 0; m < 300; ++m)); do
  printf 'MODEL     %4d\n' $((m + 1))
  grep '^ATOM  ' "$models/$(printf 'model_%02d.pdb' $((m % 20 + 1)))"
  echo ENDMDL
done > "$work/models.pdb"
echo END >> "$work/models.pdb"
printf '%s\nmodels.pdb\n%s\n' "$models/model_01.pdb" "$models/model_02.pdb" > "$work/models.list"

# run LABEL STATUS ARGS...: the tool on ARGS, which must end with STATUS.
run() {
  local label=$1 want=$2
  shift 2
  local status=0
  (cd "$work" && /usr/bin/time -v -o time.txt "$tool" "$@" > out.txt 2> err.txt) || status=$?
  [ "$status" = "$want" ] || { echo "$label: status $status, expected $want" >&2; exit 1; }
  local peak wall
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\).*/\1/p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): \(.*\)/\1/p' "$work/time.txt")
  printf '%-6s status=%d  wall=%s  peak=%s MB  standard error: %d lines, %d bytes\n' "$label" \
    "$status" "$wall" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(wc -l < "$work/err.txt")" "$(wc -c < "$work/err.txt")"
}

echo "tool: $tool  file: $(du -m "$work/models.pdb" | cut -f1) MB"
run "-e" 1 -e models.pdb -p "$models/model_01.pdb"
run "-l" 0 -l models.list

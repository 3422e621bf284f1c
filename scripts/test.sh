#!/usr/bin/env bash
# Builds Pelorvaine and runs every test.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments ...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
# RasMol loads the written scripts in one end-to-end test; mkdssp checks
# the secondary structure in another.
bash scripts/deps.sh --optional rasmol dssp
build=${1:-build}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" "$@"
cmake --build "$build" -j "$jobs"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure | tee "$log" || status=$?

# Tests labelled "data" skip when the data folder is absent: say how many
# did, and where the folder was looked for.
data_dir=$(sed -n 's/^PELORVAINE_DATA_DIR:PATH=//p' "$build/CMakeCache.txt")
data_dir=$(realpath -m "$data_dir")
data_tests=$(ctest --test-dir "$build" -N -L data | sed -n 's/^ *Test *#[0-9]*: //p' | sort)
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | sort)
count=$(comm -12 <(printf '%s\n' "$data_tests") <(printf '%s\n' "$skipped") | grep -c . || true)
if [ -d "$data_dir" ]; then
  echo "$count tests skipped for want of data (data folder: $data_dir)"
else
  echo "$count tests skipped for want of data: no data folder at $data_dir" \
    "(cmake -DPELORVAINE_DATA_DIR=... names another)"
fi
exit "$status"

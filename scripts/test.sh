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
ctest --test-dir "$build" -j "$jobs" --output-on-failure

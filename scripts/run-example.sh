#!/usr/bin/env bash
# Builds Pelorvaine and runs it on the bundled example structures.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DPELORVAINE_TESTS=OFF
cmake --build build -j "$jobs" --target pelorvaine

./build/pelorvaine -V

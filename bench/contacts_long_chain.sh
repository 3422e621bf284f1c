#!/usr/bin/env bash
# Benchmark of native contacts on a long chain: time and peak memory of a
# pairwise RMSD run of a chain of 9,999 residues against itself, with and
# without -contact. The chain is 101 copies of examples/1hpv_A.pdb (99
# residues each) set 60 angstrom apart on a 5 x 5 x 5 lattice and numbered
# on from 1, so that every copy keeps the contacts of a real protein.
# Usage: bench/contacts_long_chain.sh [path/to/pelorvaine]
set -euo pipefail
cd "$(dirname "$0")/.."

tool=$(realpath -m "${1:-build/pelorvaine}")
[ -x "$tool" ] || { echo "no tool at $tool (build it first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v copies=101 '
  /^ATOM  / { lines[n++] = $0 }
  END {
    serial = 0
    for (c = 0; c < copies; ++c) {
      dx = (c % 5) * 60; dy = int(c / 5) % 5 * 60; dz = int(c / 25) * 60
      for (k = 0; k < n; ++k) {
        line = lines[k]
        residue = substr(line, 23, 4) + c * 99
        x = substr(line, 31, 8) + dx; y = substr(line, 39, 8) + dy; z = substr(line, 47, 8) + dz
        serial = serial % 99999 + 1
        printf "ATOM  %5d%s%4d%s%8.3f%8.3f%8.3f%s\n", serial, substr(line, 12, 11), residue,
               substr(line, 27, 4), x, y, z, substr(line, 55)
      }
    }
  }' examples/1hpv_A.pdb > "$work/long.pdb"
residues=$(awk '/^ATOM  / && substr($0, 13, 4) == " CA " { ++n } END { print n }' "$work/long.pdb")

run() {
  local label=$1
  shift
  (cd "$work" && /usr/bin/time -v "$tool" -e long.pdb -p long.pdb -rmsd -noalign "$@" \
     > out.txt 2> time.txt) || { echo "run $label failed" >&2; cat "$work/time.txt" >&2; exit 1; }
  local peak wall
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\).*/\1/p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): \(.*\)/\1/p' "$work/time.txt")
  printf '%-12s residues=%d  wall=%s  peak=%s MB  %s\n' "$label" "$residues" "$wall" \
    "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(grep -o 'NC=.*' "$work/out.txt" || true)"
}

run "-rmsd"
run "-contact" -contact

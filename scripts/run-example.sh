#!/usr/bin/env bash
# Builds Pelorvaine and compares the two bundled chains of PDB entry 1HPV:
# the MaxSub comparison (with TM-score), then the RMSD kind with native
# contacts, then GDT. Each of the first two writes the RasMol script
# "align.rsm" in build/example; the RMSD run's is the one left there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build
cmake --build build -j "$jobs" --target pelorvaine

examples=$PWD/examples
mkdir -p build/example
cd build/example
echo "== 1. MaxSub and TM-score: pelorvaine -e 1hpv_A.pdb -p 1hpv_B.pdb"
../pelorvaine -e "$examples/1hpv_A.pdb" -p "$examples/1hpv_B.pdb"
echo
echo "== 2. RMSD with native contacts: pelorvaine -e 1hpv_A.pdb -p 1hpv_B.pdb -rmsd -contact"
../pelorvaine -e "$examples/1hpv_A.pdb" -p "$examples/1hpv_B.pdb" -rmsd -contact
echo
echo "== 3. GDT: pelorvaine -e 1hpv_A.pdb -p 1hpv_B.pdb -gdt"
../pelorvaine -e "$examples/1hpv_A.pdb" -p "$examples/1hpv_B.pdb" -gdt
echo
echo "RasMol script of the RMSD run (-rmsd -contact): $PWD/align.rsm"

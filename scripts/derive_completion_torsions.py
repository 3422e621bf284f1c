#!/usr/bin/python3
"""Derives the two torsions with which pdb/completion.cpp estimates a missing
neighbour atom: the next residue's N behind a carbonyl oxygen, and the
previous residue's C behind an amide hydrogen.

Method. The chains of ../shared/data/pdb-corpus are read as the library reads
them (scripts/potentials/corpus.py: residues are runs of equal number and
insertion code, the first atom of each name counts). The built atoms follow
the library: the estimated neighbour N' stands at 116.785 degrees from CA
about C (C' at 121.628 degrees from CA about N), and the new atom lies on the
outward bisector of CA-C-N' at 1.234 A from C (of CA-N-C' at 0.912 A from N).
The torsion that fixes the estimated neighbour is measured from the
residue's own third backbone atom: N-CA-C-N' (psi) for the oxygen, C-CA-N-C'
(phi) for the hydrogen, positive clockwise looking from the second atom to
the third. Each torsion is the whole degree in [-180, 180) with the smallest
mean distance between the atom it builds and the atom it should give:
- oxygen: over every residue with N, CA, C and O that the library builds
  without a next N (no next residue, a next residue without N, or one not
  numbered one higher: chain ends and breaks), against the crystal's O;
- hydrogen: the corpus has no hydrogens, so over every residue but proline
  with N, CA and C whose previous residue is numbered one lower and has a C
  within 2 A of N, against the hydrogen built from that real C.

Run from anywhere:  /usr/bin/python3 scripts/derive_completion_torsions.py
It prints each torsion with the number of residues and the mean and median
distances it gives.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "potentials"))
import corpus  # noqa: E402

NEXT_N_TURN = math.radians(116.785)
PREVIOUS_C_TURN = math.radians(121.628)
CARBONYL_BOND = 1.234
AMIDE_H_BOND = 0.912
PROLINE = 12


def unit(v):
    return v / np.linalg.norm(v, axis=-1, keepdims=True)


def by_torsion(a, b, c, angle, torsion):
    """Unit direction from c of the point d with angle b-c-d and dihedral a-b-c-d."""
    bc = unit(c - b)
    n = unit(np.cross(b - a, bc))
    m = np.cross(n, bc)
    return (-math.cos(angle) * bc + math.sin(angle) * math.cos(torsion) * m
            + math.sin(angle) * math.sin(torsion) * n)


def dihedral(a, b, c, d):
    b1 = unit(c - b)
    v = (a - b) - np.sum((a - b) * b1, axis=-1, keepdims=True) * b1
    w = (d - c) - np.sum((d - c) * b1, axis=-1, keepdims=True) * b1
    return np.arctan2(np.sum(np.cross(v, w) * b1, axis=-1), np.sum(v * w, axis=-1))


def on_bisector(neighbour, vertex, other_direction, length):
    return vertex + length * unit(unit(vertex - neighbour) - other_direction)


def samples():
    oxygen = []    # (N, CA, C, crystal O)
    hydrogen = []  # (C, CA, N, previous C)
    for _, residues in corpus.corpus_chains():
        for i, r in enumerate(residues):
            atoms = r.atoms
            if not all(name in atoms for name in (" N  ", " CA ", " C  ")):
                continue
            following = residues[i + 1] if i + 1 < len(residues) else None
            has_next = (following is not None and " N  " in following.atoms
                        and following.number == r.number + 1)
            if " O  " in atoms and not has_next:
                oxygen.append([atoms[" N  "], atoms[" CA "], atoms[" C  "], atoms[" O  "]])
            previous = residues[i - 1] if i > 0 else None
            if (r.type != PROLINE and previous is not None and previous.number == r.number - 1
                    and " C  " in previous.atoms
                    and np.linalg.norm(previous.atoms[" C  "] - atoms[" N  "]) <= 2.0):
                hydrogen.append([atoms[" C  "], atoms[" CA "], atoms[" N  "], previous.atoms[" C  "]])
    return np.array(oxygen), np.array(hydrogen)


def best_torsion(reference, neighbour, vertex, target, turn, length):
    """Whole-degree torsion with the smallest mean distance to target."""
    best = None
    for degrees in range(-180, 180):
        direction = by_torsion(reference, neighbour, vertex, turn, math.radians(degrees))
        built = on_bisector(neighbour, vertex, direction, length)
        distances = np.linalg.norm(built - target, axis=1)
        if best is None or distances.mean() < best[1].mean():
            best = (degrees, distances)
    # The construction gives the torsion it was asked for.
    check = vertex + by_torsion(reference, neighbour, vertex, turn, math.radians(best[0]))
    assert np.allclose(np.degrees(dihedral(reference, neighbour, vertex, check)), best[0])
    return best


def report(label, reference, neighbour, vertex, target, turn, length):
    degrees, distances = best_torsion(reference, neighbour, vertex, target, turn, length)
    print("%s: %d degrees over %d residues, mean %.3f A, median %.3f A"
          % (label, degrees, len(distances), distances.mean(), np.median(distances)))


def main():
    oxygen, hydrogen = samples()
    n, ca, c, o = (oxygen[:, k] for k in range(4))
    report("N-CA-C-N' (oxygen)", n, ca, c, o, NEXT_N_TURN, CARBONYL_BOND)
    c, ca, n, previous_c = (hydrogen[:, k] for k in range(4))
    target = on_bisector(ca, n, unit(previous_c - n), AMIDE_H_BOND)
    report("C-CA-N-C' (hydrogen)", c, ca, n, target, PREVIOUS_C_TURN, AMIDE_H_BOND)


if __name__ == "__main__":
    main()

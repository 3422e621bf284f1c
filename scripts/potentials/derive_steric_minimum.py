#!/usr/bin/python3
"""Derives the steric minimum distances: data/potentials/default.se and the
built-in table energy/steric_defaults.inc.

Method. Over the chains of ../shared/data/pdb-corpus, for every pair of
residues of the 20 standard types whose residue numbers differ (by 1: the
near class; by 2 or more: the far class), record the distance between their
CA atoms (kind 0) and between their side-chain reference atoms (kind 1: CB,
CA of glycine). The minimum distance of a type pair, kind and class is the
closest approach observed for it in either order, less a margin of 0.01 A
so that no corpus pair is penalised. A combination seen fewer than 5 times
has too few samples for a minimum of its own and takes the lowest of the
minima of the same kind and class. Every squared value is kept within the
fixed range of the library's defaults (8.17657 to 28.2143 A^2), and the
entries the library fixes (GLY-GLY, ALA-ALA, CYS-CYS, VAL-ILE, PHE-TYR,
ARG-ASP, TRP-TRP, GLY-PRO kind 0 near, TRP-CYS kind 1 near) keep their
values. The file lists plain distances (five decimals), the .inc file the
squares, indexed [type a][type b][kind][class].

Run from anywhere:  /usr/bin/python3 scripts/potentials/derive_steric_minimum.py
"""
import math
import os

# corpus first: it says in one line when numpy is missing.
import corpus
import numpy as np

MARGIN = 0.01
MIN_SAMPLES = 5
LOW, HIGH = 8.17657, 28.2143
T = corpus.TYPE_INDEX
# [kind 0 near, kind 0 far, kind 1 near, kind 1 far] in A^2.
FIXED_ROWS = {
    ("GLY", "GLY"): [13.7873, 12.5743, 13.7873, 12.5743],
    ("ALA", "ALA"): [14.0012, 15.264, 21.9804, 11.7447],
    ("CYS", "CYS"): [14.3519, 15.508, 26.9981, 12.4015],
    ("VAL", "ILE"): [13.9592, 18.4473, 24.2487, 15.514],
    ("PHE", "TYR"): [14.0728, 17.8728, 22.7746, 13.7757],
    ("ARG", "ASP"): [13.9679, 17.3883, 21.4481, 14.0901],
    ("TRP", "TRP"): [14.374, 21.157, 27.7451, 16.934],
}
FIXED_ENTRIES = {(("GLY", "PRO"), 0, 0): LOW, (("TRP", "CYS"), 1, 0): HIGH}


def observed_minima():
    """Squared minimum and sample count per [a][b][kind][class]."""
    low = np.full((20, 20, 2, 2), np.inf)
    seen = np.zeros((20, 20, 2, 2), dtype=int)
    for _, residues in corpus.corpus_chains():
        typed = [r for r in residues if r.type >= 0]
        for kind in range(2):
            sites = [(r, r.atoms.get(" CA ") if kind == 0 else r.reference()) for r in typed]
            sites = [(r, x) for r, x in sites if x is not None]
            if len(sites) < 2:
                continue
            xyz = np.array([x for _, x in sites])
            d2 = ((xyz[:, None, :] - xyz[None, :, :]) ** 2).sum(axis=2)
            for i, (a, _) in enumerate(sites):
                for j in range(i + 1, len(sites)):
                    b = sites[j][0]
                    separation = abs(b.number - a.number)
                    if separation == 0:
                        continue
                    c = 1 if separation > 1 else 0
                    for p, q in ((a.type, b.type), (b.type, a.type)):
                        low[p, q, kind, c] = min(low[p, q, kind, c], d2[i, j])
                        seen[p, q, kind, c] += 1
    return low, seen


def table():
    low, seen = observed_minima()
    d = np.sqrt(low) - MARGIN
    for kind in range(2):
        for c in range(2):
            plenty = seen[:, :, kind, c] >= MIN_SAMPLES
            fallback = d[:, :, kind, c][plenty].min()
            d[:, :, kind, c][~plenty] = fallback
    squared = np.clip(d ** 2, LOW, HIGH)
    for (a, b), row in FIXED_ROWS.items():
        for k in range(4):
            squared[T[a], T[b], k // 2, k % 2] = squared[T[b], T[a], k // 2, k % 2] = row[k]
    for ((a, b), kind, c), value in FIXED_ENTRIES.items():
        squared[T[a], T[b], kind, c] = squared[T[b], T[a], kind, c] = value
    return squared


def write(squared):
    out = os.path.join(corpus.PROJECT, "data", "potentials", "default.se")
    with open(out, "w") as text:
        text.write("# a b kind0-near kind0-far kind1-near kind1-far (A)\n")
        for a in range(20):
            for b in range(a, 20):
                values = " ".join("%.5f" % math.sqrt(squared[a, b, k // 2, k % 2]) for k in range(4))
                text.write("%s %s %s\n" % (corpus.TYPES[a], corpus.TYPES[b], values))
    inc = os.path.join(corpus.PROJECT, "energy", "steric_defaults.inc")
    with open(inc, "w") as code:
        code.write("// Squared steric minimum distances [type a][type b][kind][class], made by\n"
                   "// scripts/potentials/derive_steric_minimum.py; do not edit.\n")
        for a in range(20):
            rows = ", ".join("{{%s, %s}, {%s, %s}}" % tuple(
                "%.6g" % squared[a, b, k // 2, k % 2] for k in range(4)) for b in range(20))
            code.write("{%s},\n" % rows)


if __name__ == "__main__":
    write(table())

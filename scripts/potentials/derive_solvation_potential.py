#!/usr/bin/python3
"""Derives the solvation potential default.sp.{0,1,2} (text and ".b").

Method. Over the chains of ../shared/data/pdb-corpus, each residue of the
20 standard types that has a side-chain reference atom (CB, CA of glycine)
gets two neighbour counts: the reference atoms of other residues closer
than 8.0 A (inner) and closer than 11.5 A (outer). Chains are split by their
residue count as the library chooses its sets: up to 100 residues (set 0),
101 to 200 (set 1), more (set 2). For each set, count kind and residue type
t the counts fall into N = 40 bins of width 1 (counts of 39 and more share
the last bin). The energy of bin b is the knowledge-based potential
    E(t, b) = -ln( P(b | t) / P(b) ),
P(b) the bin frequency of all types of the set (plus one per bin),
P(b | t) = (n(t, b) + s P(b)) / (n(t) + s) with s = 20 pseudo-counts that
pull rare bins towards no preference; a bin that no residue of the set
reaches carries no information and gets 0. Values are in units of kT, written
with four decimals; the header is "8.0 11.5 1.0 40 1.0" (radii, bin width,
bins, scale). The ".b" files hold the same values as big-endian records.

Run from anywhere:  /usr/bin/python3 scripts/potentials/derive_solvation_potential.py
"""
import os
import struct

# corpus first: it says in one line when numpy is missing.
import corpus
import numpy as np

INNER, OUTER = 8.0, 11.5
BINS = 40
PSEUDO = 20.0
OUT = os.path.join(corpus.PROJECT, "data", "potentials")


def set_of(residue_count):
    return 0 if residue_count <= 100 else 1 if residue_count <= 200 else 2


def count_table():
    """n[set, kind, type, bin]."""
    n = np.zeros((3, 2, 20, BINS))
    for _, residues in corpus.corpus_chains():
        typed = [r for r in residues if r.type >= 0 and r.reference() is not None]
        # Every reference atom of the chain counts as a neighbour, also
        # those of residues of other types.
        refs = [r for r in residues if r.reference() is not None]
        xyz = np.array([r.reference() for r in refs])
        d2 = ((xyz[:, None, :] - xyz[None, :, :]) ** 2).sum(axis=2)
        np.fill_diagonal(d2, np.inf)
        s = set_of(len(residues))
        index = {id(r): i for i, r in enumerate(refs)}
        for r in typed:
            row = d2[index[id(r)]]
            inner = int((row < INNER * INNER).sum())
            outer = int((row < OUTER * OUTER).sum())
            n[s, 0, r.type, min(inner, BINS - 1)] += 1
            n[s, 1, r.type, min(outer, BINS - 1)] += 1
    return n


def energies(n):
    """E[kind, type, bin] of one set."""
    e = np.zeros_like(n)
    for kind in range(2):
        observed = n[kind].sum(axis=0)
        pooled = observed + 1.0
        p_bin = pooled / pooled.sum()
        for t in range(20):
            p_given = (n[kind, t] + PSEUDO * p_bin) / (n[kind, t].sum() + PSEUDO)
            e[kind, t] = np.where(observed > 0, -np.log(p_given / p_bin), 0.0)
    return np.round(e, 4)


def write(e, path):
    header = "%.1f %.1f %.1f %d %.1f\n" % (INNER, OUTER, 1.0, BINS, 1.0)
    with open(path, "w") as text:
        text.write(header)
        for t, name in enumerate(corpus.TYPES):
            values = " ".join("%.4f" % v for v in np.concatenate([e[0, t], e[1, t]]))
            text.write("%s %s\n" % (name, values))
    with open(path + ".b", "wb") as binary:
        binary.write(header.encode())
        for t in range(20):
            binary.write(struct.pack(">h", t))
            binary.write(struct.pack(">%df" % (2 * BINS), *e[0, t], *e[1, t]))


def main():
    os.makedirs(OUT, exist_ok=True)
    n = count_table()
    for s in range(3):
        write(energies(n[s]), os.path.join(OUT, "default.sp.%d" % s))
        print("set %d: %d residues" % (s, int(n[s, 0].sum())))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Derives the atomic contact-energy table energy/contact_table.inc.

Method. Every heavy atom of the 20 standard residues gets the library's
contact type (1..18; N 1, CA 2, C 3, O 4, glycine CA 5, side-chain atoms
by residue and name as in pdb/names.cpp). Over the chains of
../shared/data/pdb-corpus, count the atom pairs within 6.0 A of residues
whose index difference exceeds the minimum separation of their atom classes
(N, CA, C or O, other; the same table as the energy term). For types a, b
the observed count n(a, b) is set against the count expected from the
types' shares of all contacts, e(a, b) = N f(a) f(b) (f(a) the share of
contact ends of type a, N all contacts, counted once per unordered pair),
giving the contact preference -ln(n / e) (with half a contact added to
each count). One factor k, fitted by least squares to the table entries
that the library fixes (the diagonal and row 1), turns the preferences into
the table's energy units; the values are clipped to the table's range
[-0.01871, 0.01509], and the fixed entries keep their values.

Run from anywhere:  /usr/bin/python3 scripts/potentials/derive_contact_energy.py
"""
import os

# corpus first: it says in one line when numpy is missing.
import corpus
import numpy as np

CUTOFF2 = 36.0
LOW, HIGH = -0.01871, 0.01509
DIAGONAL = [-0.00362, -0.00421, -0.00352, -0.00008, 0.00091, -0.002345, 0.01509, 0.014055,
            -0.00989, 0.007945, 0.0065, 0.006545, 0.002795, -0.001505, -0.00157, -0.003435,
            -0.009365, -0.01871]
ROW1 = [-0.00362, -0.004515, -0.00361, -0.00161, -0.001655, -0.003015, 0.005735, 0.004685,
        0.00376, 0.00251, 0.002025, 0.002475, -0.00058, -0.00046, -0.00206, -0.002495,
        -0.005025, -0.0103]

SIDE_CHAIN_TYPES = {
    "CYS": {" CB ": 6, " SG ": 18},
    "ASP": {" CB ": 6, " CG ": 9, " OD1": 9, " OD2": 9},
    "GLU": {" CB ": 6, " CG ": 16, " CD ": 9, " OE1": 9, " OE2": 9},
    "PHE": {" CB ": 6, " CG ": 16, " CD1": 16, " CD2": 16, " CE1": 16, " CE2": 16, " CZ ": 16},
    "ALA": {" CB ": 6},
    "HIS": {" CB ": 6, " CG ": 14, " CD2": 14, " CE1": 14, " ND1": 14, " NE2": 14},
    "ILE": {" CB ": 6, " CG1": 16, " CG2": 17, " CD1": 17},
    "LYS": {" CB ": 6, " CG ": 16, " CD ": 8, " CE ": 7, " NZ ": 7},
    "LEU": {" CB ": 6, " CG ": 16, " CD1": 17, " CD2": 17},
    "MET": {" CB ": 6, " CG ": 16, " SD ": 16, " CE ": 17},
    "ASN": {" CB ": 6, " CG ": 11, " OD1": 11, " ND2": 11},
    "PRO": {" CB ": 6, " CG ": 6, " CD ": 6},
    "GLN": {" CB ": 6, " CG ": 16, " CD ": 11, " OE1": 11, " NE2": 11},
    "ARG": {" CB ": 6, " CG ": 16, " CD ": 12, " NE ": 12, " CZ ": 10, " NH1": 10, " NH2": 10},
    "SER": {" CB ": 13, " OG ": 13},
    "THR": {" CB ": 6, " OG1": 13, " CG2": 16},
    "VAL": {" CB ": 6, " CG1": 17, " CG2": 17},
    "TRP": {" CB ": 6, " NE1": 14, " CG ": 16, " CD1": 16, " CD2": 16, " CE2": 16, " CE3": 16,
            " CZ2": 16, " CZ3": 16, " CH2": 16},
    "TYR": {" CB ": 6, " CG ": 16, " CD1": 16, " CD2": 16, " CE1": 15, " CE2": 15, " CZ ": 15,
            " OH ": 13},
}
# Minimum index difference by class (0 N, 1 CA, 2 C or O, 3 other) of the
# lower and the higher residue's atom; a pair counts above it.
MIN_SEPARATION = np.array([[3, 3, 2, 2], [3, 3, 3, 3], [4, 3, 3, 3], [3, 3, 2, 2]])


def contact_type(residue, name):
    if name == " N  ":
        return 1
    if name == " C  ":
        return 3
    if name == " O  ":
        return 4
    if name == " CA ":
        return 5 if residue.name == "GLY" else 2
    return SIDE_CHAIN_TYPES.get(residue.name, {}).get(name, 0)


def atom_class(name):
    return {" N  ": 0, " CA ": 1, " C  ": 2, " O  ": 2}.get(name, 3)


def count_contacts():
    n = np.zeros((19, 19))
    for _, residues in corpus.corpus_chains():
        rows = []
        for index, r in enumerate(residues):
            if r.type < 0:
                continue
            for name, xyz in r.atoms.items():
                if name[1] == "H":
                    continue
                t = contact_type(r, name)
                if t:
                    rows.append((index, atom_class(name), t, xyz))
        if len(rows) < 2:
            continue
        index = np.array([x[0] for x in rows])
        cls = np.array([x[1] for x in rows])
        typ = np.array([x[2] for x in rows])
        xyz = np.array([x[3] for x in rows])
        d2 = ((xyz[:, None, :] - xyz[None, :, :]) ** 2).sum(axis=2)
        sep = index[None, :] - index[:, None]  # > 0: column atom in the higher residue
        allowed = sep > MIN_SEPARATION[cls[:, None], cls[None, :]]
        i, j = np.nonzero((d2 <= CUTOFF2) & (sep > 2) & allowed)
        np.add.at(n, (typ[i], typ[j]), 1)
    return n + n.T - np.diag(np.diag(n))


def table():
    n = count_contacts()[1:, 1:] + 0.5
    upper = np.triu(n)
    total = upper.sum()
    ends = n.sum(axis=1) + np.diag(n)  # each contact gives one end to each type
    f = ends / ends.sum()
    expected = total * np.outer(f, f)
    expected[~np.eye(18, dtype=bool)] *= 2.0  # unordered pairs of unlike types
    preference = -np.log(n / expected)
    fixed = [(a, a, DIAGONAL[a]) for a in range(18)] + [(0, b, ROW1[b]) for b in range(1, 18)]
    x = np.array([preference[a, b] for a, b, _ in fixed])
    y = np.array([v for _, _, v in fixed])
    k = float(x @ y / (x @ x))
    e = np.clip(k * preference, LOW, HIGH)
    for a, b, v in fixed:
        e[a, b] = e[b, a] = v
    full = np.zeros((19, 19))
    full[1:, 1:] = e
    return full, k


def write(full):
    inc = os.path.join(corpus.PROJECT, "energy", "contact_table.inc")
    with open(inc, "w") as code:
        code.write("// Atomic contact energies [contact type a][contact type b], made by\n"
                   "// scripts/potentials/derive_contact_energy.py; do not edit.\n")
        for a in range(19):
            code.write("{%s},\n" % ", ".join("%.6g" % v for v in full[a]))


if __name__ == "__main__":
    full, k = table()
    write(full)
    print("scale factor %.6g" % k)

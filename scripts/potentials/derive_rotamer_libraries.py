#!/usr/bin/python3
"""Derives the two rotamer libraries from the PDB corpus:
data/rotamers/bbind02.sortlib (backbone-independent, text) and
data/rotamers/bbdep02.sortlib (backbone-dependent, text).

Method. For every residue of the 18 types with side-chain torsions in the
chains of ../shared/data/pdb-corpus that has all the atoms its torsions
need, measure chi1 to chi4 (signed dihedrals, degrees) from the same atoms
as the library's rotamer assignment, and reduce them to the bin numbers r1
to r4 by the same rules (three-fold, carboxyl, ring, indole, proline, the
two amide rules; PRO's r2 is always 1). A rotamer is a residue type with one
combination of bins.

Backbone-independent library: per type, every rotamer seen, ordered by
falling frequency: its count, its share of the type in percent, and per chi
the circular mean and the circular standard deviation (square root of the
mean squared wrapped deviation from the mean). Chis that are symmetric under
a half turn (ASP chi2, GLU chi3, PHE and TYR chi2) are averaged as axes (the
doubled angles), their deviations wrapped to +-90 degrees.

Backbone-dependent library: residues with both phi and psi defined (the
previous C and next N within bonding distance, 2.0 A) only. For each type
and each 10-degree cell of (phi, psi), centred on the grid values -180,
-170, ..., 170, every residue of the type is weighted by a Gaussian kernel
exp(-d^2 / (2 s^2)) of its periodic angular distance d from the cell centre
in the (phi, psi) plane; the width s starts at 10 degrees and doubles until
the summed weight reaches 25 (a quarter-circle of residues in dense regions,
wider where data are thin, so that every cell has a distribution). A
rotamer's probability in the cell is its share of the weight; its chi means
and deviations are the weighted circular statistics as above; its count is
the number of residues of that rotamer whose own (phi, psi) falls in the
cell. Per cell the rotamers are listed by falling probability, and those
below 1 % after the most probable one are left out, so that the file stays
small; the cumulative cut-off of the reader works on the listed ones.

Numbers are printed with fixed decimals; the output is deterministic.

Run from anywhere:  /usr/bin/python3 scripts/potentials/derive_rotamer_libraries.py
With --bin PATH it derives nothing: it converts the bundled text library
data/rotamers/bbdep02.sortlib into raw 128-byte big-endian records (the ".bin"
form, e.g. $HOME/potentials/bbdep02.sortlib.bin), which needs no corpus; the
reader recomputes index, category, rank and relative energy of that form.
"""
import math
import os
import struct
import sys

# corpus first: it says in one line when numpy is missing.
import corpus
import numpy as np

OUT_DIR = os.path.join(corpus.PROJECT, "data", "rotamers")
MIN_WEIGHT = 25.0
FIRST_WIDTH = 10.0
KEEP_BELOW = 0.01
BOND2 = 4.0

# Torsion atoms per type, chi1 onwards; then the bin rule of each chi.
CHI_ATOMS = {
    "CYS": [("N", "CA", "CB", "SG")],
    "ASP": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "OD1")],
    "GLU": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "OE1")],
    "PHE": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "HIS": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "ND1")],
    "ILE": [("N", "CA", "CB", "CG1"), ("CA", "CB", "CG1", "CD1")],
    "LYS": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "CE"),
            ("CG", "CD", "CE", "NZ")],
    "LEU": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "MET": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "SD"), ("CB", "CG", "SD", "CE")],
    "ASN": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "OD1")],
    "PRO": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD")],
    "GLN": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "OE1")],
    "ARG": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "NE"),
            ("CG", "CD", "NE", "CZ")],
    "SER": [("N", "CA", "CB", "OG")],
    "THR": [("N", "CA", "CB", "OG1")],
    "VAL": [("N", "CA", "CB", "CG1")],
    "TRP": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "TYR": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
}
RULES = {
    "ASP": ["three", "carboxyl"], "GLU": ["three", "three", "carboxyl"],
    "PHE": ["three", "ring"], "TYR": ["three", "ring"], "TRP": ["three", "indole"],
    "ASN": ["three", "asn"], "GLN": ["three", "three", "gln"], "PRO": ["proline", "none"],
}
HALF_TURN_SYMMETRIC = {("ASP", 1), ("GLU", 2), ("PHE", 1), ("TYR", 1)}

# (first bound, bin below it, [(upper bound, bin), ...], bin at and above the last bound)
TABLES = {
    "three": (-120, 2, [(0, 3), (120, 1)], 2),
    "carboxyl": (-150, 2, [(-90, 1), (-30, 3), (30, 2), (90, 1), (150, 3)], 2),
    "ring": (-135, 2, [(-45, 1), (45, 2), (135, 1)], 2),
    "indole": (-60, 1, [(60, 2)], 3),
    "proline": (-90, 0, [(0, 2), (90, 1)], 0),
    "asn1": (-150, 6, [(-90, 1), (-30, 2), (30, 3), (90, 4), (150, 5)], 6),
    "asn2": (-90, 1, [(-45, 2), (0, 3), (45, 4), (90, 5)], 6),
    "asnx": (-105, 1, [(-45, 2), (15, 3), (60, 4), (120, 5)], 6),
    "gln2": (-135, 1, [(-45, 2), (45, 3), (135, 4)], 1),
    "glnx": (-90, 1, [(0, 2), (90, 3)], 4),
}


def bin_by(table, angle):
    first, below, intervals, above = TABLES[table]
    if angle < first:
        return below
    for upper, number in intervals:
        if angle < upper:
            return number
    return above


def bins_of(name, chis):
    rules = RULES.get(name, ["three"] * len(chis))
    bins = []
    for k, angle in enumerate(chis):
        rule = rules[k]
        if rule == "none":
            bins.append(1)
        elif rule == "asn":
            bins.append(bin_by({1: "asn1", 2: "asn2"}.get(bins[0], "asnx"), angle))
        elif rule == "gln":
            bins.append(bin_by("gln2" if bins[1] == 2 else "glnx", angle))
        else:
            bins.append(bin_by(rule, angle))
    return bins + [0] * (4 - len(bins))


def dihedral(a, b, c, d):
    """Signed dihedral a-b-c-d in degrees, positive clockwise seen along b->c."""
    b0, b1, b2 = a - b, c - b, d - c
    b1 = b1 / np.linalg.norm(b1)
    v = b0 - np.dot(b0, b1) * b1
    w = b2 - np.dot(b2, b1) * b1
    return math.degrees(math.atan2(np.dot(np.cross(b1, v), w), np.dot(v, w)))


def bonded(c, n):
    return c is not None and n is not None and float(((c - n) ** 2).sum()) <= BOND2


def measured_residues():
    """(type name, phi or None, psi or None, [chi], [bins]) of every residue."""
    found = []
    for _, residues in corpus.corpus_chains():
        for i, r in enumerate(residues):
            if r.name not in CHI_ATOMS:
                continue
            atoms = {k.strip(): v for k, v in r.atoms.items()}
            needed = CHI_ATOMS[r.name]
            if any(a not in atoms for quad in needed for a in quad):
                continue
            chis = [dihedral(*(atoms[a] for a in quad)) for quad in needed]
            phi = psi = None
            prev = residues[i - 1] if i > 0 else None
            nxt = residues[i + 1] if i + 1 < len(residues) else None
            if prev is not None and bonded(prev.atoms.get(" C  "), r.atoms.get(" N  ")) \
                    and " CA " in r.atoms and " C  " in r.atoms:
                phi = dihedral(prev.atoms[" C  "], atoms["N"], atoms["CA"], r.atoms[" C  "])
            if nxt is not None and bonded(r.atoms.get(" C  "), nxt.atoms.get(" N  ")):
                psi = dihedral(atoms["N"], atoms["CA"], r.atoms[" C  "], nxt.atoms[" N  "])
            found.append((r.name, phi, psi, chis, bins_of(r.name, chis)))
    return found


def wrap(x):
    return (x + 180.0) % 360.0 - 180.0


def circular_stats(angles, weights, symmetric):
    """Weighted circular mean and deviation in degrees."""
    factor = 2.0 if symmetric else 1.0
    rad = np.radians(angles) * factor
    mean = math.degrees(math.atan2((weights * np.sin(rad)).sum(),
                                   (weights * np.cos(rad)).sum())) / factor
    dev = wrap((angles - mean) * factor) / factor
    sigma = math.sqrt(float((weights * dev * dev).sum() / weights.sum()))
    return mean, sigma


def rotamer_groups(bins):
    """[(bins, member mask)] of every rotamer seen, in bin order."""
    keys = sorted(set(map(tuple, bins)))
    return [(key, np.all(bins == np.array(key), axis=1)) for key in keys]


def rotamer_rows(name, chis, groups, weights):
    """[(weight, bins, means, sigmas, members)] for one type, by falling weight."""
    rows = []
    for key, members in groups:
        w = weights[members]
        if w.sum() <= 0.0:
            continue
        means, sigmas = [], []
        for k in range(4):
            if k < chis.shape[1]:
                m, s = circular_stats(chis[members, k], w, (name, k) in HALF_TURN_SYMMETRIC)
            else:
                m, s = 0.0, 0.0
            means.append(m)
            sigmas.append(s)
        rows.append((float(w.sum()), key, means, sigmas, members))
    rows.sort(key=lambda row: (-row[0], row[1]))
    return rows


def by_type(found):
    grouped = {}
    for name, phi, psi, chis, bins in found:
        grouped.setdefault(name, []).append((phi, psi, chis, bins))
    return grouped


def write_bbind(grouped, path):
    with open(path, "w") as out:
        for name in corpus.TYPES:
            if name not in grouped:
                continue
            items = grouped[name]
            chis = np.array([c for _, _, c, _ in items])
            bins = np.array([b for _, _, _, b in items])
            weights = np.ones(len(items))
            for w, key, means, sigmas, _ in rotamer_rows(name, chis, rotamer_groups(bins),
                                                         weights):
                percent = 100.0 * w / len(items)
                chi_fields = " ".join("%8.2f %6.2f" % (m, s) for m, s in zip(means, sigmas))
                out.write("%s %d %d %d %d 0 %d %8.4f 0 0 0 %s\n"
                          % (name, key[0], key[1], key[2], key[3], int(w), percent, chi_fields))


def angular_distance2(centre_phi, centre_psi, phi, psi):
    return wrap(phi - centre_phi) ** 2 + wrap(psi - centre_psi) ** 2


def write_bbdep(grouped, path):
    grid = np.arange(-180.0, 180.0, 10.0)
    with open(path, "w") as out:
        for name in corpus.TYPES:
            if name not in grouped:
                continue
            items = [it for it in grouped[name] if it[0] is not None and it[1] is not None]
            phi = np.array([it[0] for it in items])
            psi = np.array([it[1] for it in items])
            chis = np.array([it[2] for it in items])
            bins = np.array([it[3] for it in items])
            # The cell whose centre is nearest, as the reader's cell rule.
            cell_phi = np.floor((phi + 185.0) / 10.0).astype(int) % 36
            cell_psi = np.floor((psi + 185.0) / 10.0).astype(int) % 36
            groups = rotamer_groups(bins)
            for i, cphi in enumerate(grid):
                for j, cpsi in enumerate(grid):
                    d2 = angular_distance2(cphi, cpsi, phi, psi)
                    width = FIRST_WIDTH
                    weights = np.exp(-d2 / (2.0 * width * width))
                    while weights.sum() < MIN_WEIGHT and width < 720.0:
                        width *= 2.0
                        weights = np.exp(-d2 / (2.0 * width * width))
                    total = weights.sum()
                    in_cell = (cell_phi == i) & (cell_psi == j)
                    rows = rotamer_rows(name, chis, groups, weights)
                    for rank, (w, key, means, sigmas, members) in enumerate(rows):
                        p = w / total
                        if rank > 0 and p < KEEP_BELOW:
                            break
                        count = int(np.count_nonzero(members & in_cell))
                        chi_fields = " ".join("%.1f" % m for m in means)
                        sigma_fields = " ".join("%.1f" % s for s in sigmas)
                        out.write("%s %d %d %d %d %d %d %d %.6f %s %s\n"
                                  % (name, cphi, cpsi, count, key[0], key[1], key[2], key[3],
                                     p, chi_fields, sigma_fields))


RAW_RECORD = struct.Struct(">IIhhddIhhhh11d")
assert RAW_RECORD.size == 128


def write_raw_records(text_path, path):
    """The text library as raw records: angles in radians, the energy of the
    probability, and zeros where the reader recomputes."""
    with open(text_path) as lines, open(path, "wb") as out:
        for line in lines:
            f = line.split()
            rad = [math.radians(float(x)) for x in f[1:3] + f[9:17]]
            p = float(f[8])
            out.write(RAW_RECORD.pack(0, 0, 0, corpus.TYPE_INDEX[f[0]], rad[0], rad[1],
                                      int(f[3]), *(int(x) for x in f[4:8]), p, 0.0,
                                      -math.log(p + 1.0), *rad[2:]))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bin":
        write_raw_records(os.path.join(OUT_DIR, "bbdep02.sortlib"), sys.argv[2])
        return
    if len(sys.argv) != 1:
        sys.exit("usage: derive_rotamer_libraries.py [--bin PATH]")
    os.makedirs(OUT_DIR, exist_ok=True)
    grouped = by_type(measured_residues())
    write_bbind(grouped, os.path.join(OUT_DIR, "bbind02.sortlib"))
    write_bbdep(grouped, os.path.join(OUT_DIR, "bbdep02.sortlib"))


if __name__ == "__main__":
    main()

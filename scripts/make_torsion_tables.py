#!/usr/bin/python3
"""Builds the backbone torsion statistics tables (energy/torsion_tables.cpp).

Method:
- Input: every gzipped PDB chain of the corpus folder (default
  ../shared/data/pdb-corpus beside the clone): 400 non-redundant
  high-resolution chains, ATOM records, first alternate location only.
- Residues are runs of equal (residue number, insertion code) in file order;
  the backbone atoms are the first " N  ", " CA " and " C  " of each run, as
  the library assigns them.
- phi(i) = dihedral C(i-1), N(i), CA(i), C(i) and psi(i) = dihedral N(i),
  CA(i), C(i), N(i+1), with the library's sign convention (positive when,
  looking from the second atom towards the third, the fourth lies clockwise
  of the first); a torsion across a C-N distance above 2 A (squared 4.0) is
  undefined, as in the library. Only residues with both angles defined and
  one of the twenty standard types are counted.
- Bins: 36 of 10 degrees from -180; bin(a) = trunc((a + pi) / w), with
  a = pi in bin 0.
- Secondary structure: mkdssp (/usr/bin/mkdssp, DSSP 4) on each file,
  reduced to three states: H, G, I -> H (class 2); E, B -> E (class 1);
  everything else, and residues mkdssp does not list, -> C (class 0).
- Residue class: the residue's own type 0..19, or 20 when the next residue
  of the chain is a proline (joint, energy, phi and psi tables only; the
  residue table counts every residue under its own type, all secondary
  structures together).
- Smoothing: a slice with fewer than 2592 observations (two per bin) is
  convolved once with the periodic 3 x 3 kernel (1 2 1)^T (1 2 1) / 16 over
  (phi, psi), wrapping at +-180 degrees. The kernel has finite support, so a
  bin that has no observation within one bin in each direction stays 0.
- Normalisation: every residue-table and joint-table slice is divided by its
  sum (each sums to 1). The energy table is minus the joint table convolved
  once more with the same kernel and normalised again (each slice sums to
  -1; 0.0 where nothing was observed within reach of the kernels). The phi
  and psi tables are the marginals of the joint table (each sums to 1).

Run from the repository root:
    /usr/bin/python3 scripts/make_torsion_tables.py [corpus-folder]
It prints the slice sizes and the peak bins of two slices as a check.
"""

import concurrent.futures
import gzip
import math
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    sys.exit("make_torsion_tables.py: needs numpy (Debian package python3-numpy)")

TYPES = ["GLY", "CYS", "ASP", "GLU", "PHE", "ALA", "HIS", "ILE", "LYS", "LEU",
         "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"]
PROLINE = 12
PRE_PROLINE = 20
NBINS = 36
WIDTH = 2.0 * math.pi / NBINS
SPARSE = 2 * NBINS * NBINS
MKDSSP = "/usr/bin/mkdssp"
THREE_STATE = {"H": 2, "G": 2, "I": 2, "E": 1, "B": 1}
OUTPUT = "energy/torsion_tables.cpp"


def read_residues(text):
    """Residues in file order: [(number, icode), type, {name: xyz}]."""
    residues = []
    for line in text.splitlines():
        if not line.startswith("ATOM  "):
            continue
        key = (int(line[22:26]), line[26])
        if not residues or residues[-1][0] != key:
            residues.append([key, TYPES.index(line[17:20]) if line[17:20] in TYPES else -1, {}])
        name = line[12:16]
        if name in (" N  ", " CA ", " C  ") and name not in residues[-1][2]:
            residues[-1][2][name] = np.array(
                [float(line[30:38]), float(line[38:46]), float(line[46:54])])
    return residues


def dihedral(a, b, c, d):
    b1, b2, b3 = b - a, c - b, d - c
    n1, n2 = np.cross(b1, b2), np.cross(b2, b3)
    l1, l2 = np.linalg.norm(n1), np.linalg.norm(n2)
    if l1 == 0.0 or l2 == 0.0:
        return None
    angle = math.acos(max(-1.0, min(1.0, float(np.dot(n1, n2)) / (l1 * l2))))
    return -angle if np.dot(b1, n2) < 0.0 else angle


def bonded(c, n):
    return float(np.sum((c - n) ** 2)) <= 4.0


def torsion_bin(a):
    k = int((a + math.pi) / WIDTH)
    return 0 if k == NBINS else k


def dssp_states(text):
    """(number, icode) -> three-state class from mkdssp's classic output."""
    with tempfile.TemporaryDirectory() as tmp:
        pdb = os.path.join(tmp, "in.pdb")
        out = os.path.join(tmp, "out.dssp")
        # Stray TER records ahead of the atoms stop mkdssp's reader.
        kept = [l for l in text.splitlines() if l.startswith(("HEADER", "CRYST1", "ATOM  "))]
        with open(pdb, "w") as f:
            f.write("\n".join(kept + ["END", ""]))
        subprocess.run([MKDSSP, "--output-format", "dssp", pdb, out],
                       check=True, capture_output=True)
        with open(out) as f:
            lines = f.read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("  #  RESIDUE"))
    states = {}
    for line in lines[start + 1:]:
        if line[13] == "!":
            continue
        states[(int(line[5:10]), line[10])] = THREE_STATE.get(line[16], 0)
    return states


def observations(path):
    """(ss, type, next_type, phi bin, psi bin) for every counted residue."""
    with gzip.open(path, "rt") as f:
        text = f.read()
    residues = read_residues(text)
    states = dssp_states(text)
    found = []
    for i in range(1, len(residues) - 1):
        key, rtype, atoms = residues[i]
        before, after = residues[i - 1][2], residues[i + 1][2]
        if rtype < 0 or any(n not in atoms for n in (" N  ", " CA ", " C  ")):
            continue
        if " C  " not in before or " N  " not in after:
            continue
        if not bonded(before[" C  "], atoms[" N  "]) or not bonded(atoms[" C  "], after[" N  "]):
            continue
        phi = dihedral(before[" C  "], atoms[" N  "], atoms[" CA "], atoms[" C  "])
        psi = dihedral(atoms[" N  "], atoms[" CA "], atoms[" C  "], after[" N  "])
        if phi is None or psi is None:
            continue
        found.append((states.get(key, 0), rtype, residues[i + 1][1],
                      torsion_bin(phi), torsion_bin(psi)))
    return found


def smooth(slice2d):
    """One pass of the periodic (1 2 1) x (1 2 1) / 16 kernel."""
    k = np.array([1.0, 2.0, 1.0]) / 4.0
    rows = sum(w * np.roll(slice2d, s, axis=0) for w, s in zip(k, (-1, 0, 1)))
    return sum(w * np.roll(rows, s, axis=1) for w, s in zip(k, (-1, 0, 1)))


def normalised(counts):
    """Slice smoothed when sparse, divided by its sum."""
    values = counts.astype(np.float64)
    if values.sum() < SPARSE:
        values = smooth(values)
    total = values.sum()
    return values / total if total > 0 else values


def normalised_smooth(slice2d):
    values = smooth(slice2d)
    total = values.sum()
    return values / total if total > 0 else values


def peak(slice2d):
    return tuple(int(x) for x in np.unravel_index(np.argmax(slice2d), slice2d.shape))


def c_array(name, ctype, values):
    """A nested C++ initialiser; one innermost row per line."""
    def body(v, depth):
        if v.ndim == 1:
            fmt = "%.9g" if ctype == "double" else "%.8g"
            return "{" + ",".join((fmt % x) + ("" if ctype == "double" else "f")
                                  if x != 0.0 else "0" for x in v) + "}"
        inner = (",\n" + " " * (depth + 1)).join(body(s, depth + 1) for s in v)
        return "{" + inner + "}"
    dims = "".join("[%d]" % d for d in values.shape)
    return "const %s %s%s = %s;\n" % (ctype, name, dims, body(values, 0))


def require_inputs(corpus):
    """Ends the run with one line, not a traceback, when an input is absent."""
    if not os.path.isdir(corpus):
        sys.exit("make_torsion_tables.py: needs the PDB corpus (gzipped chains); no folder "
                 "at %s (give another as the first argument)" % os.path.abspath(corpus))
    if not os.access(MKDSSP, os.X_OK):
        sys.exit("make_torsion_tables.py: needs %s (Debian package dssp)" % MKDSSP)
    if not os.path.isfile(OUTPUT):
        sys.exit("make_torsion_tables.py: run it from the repository root (no %s here)" % OUTPUT)


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else "../shared/data/pdb-corpus"
    require_inputs(corpus)
    paths = sorted(os.path.join(corpus, f) for f in os.listdir(corpus) if f.endswith(".pdb.gz"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(observations, paths))

    joint_counts = np.zeros((3, 21, NBINS, NBINS), dtype=np.int64)
    residue_counts = np.zeros((20, NBINS, NBINS), dtype=np.int64)
    for found in results:
        for ss, rtype, next_type, i, j in found:
            residue_counts[rtype, i, j] += 1
            joint_counts[ss, PRE_PROLINE if next_type == PROLINE else rtype, i, j] += 1

    residue = np.array([normalised(s) for s in residue_counts])
    joint = np.array([[normalised(s) for s in per_ss] for per_ss in joint_counts])
    energy = np.array([[-normalised_smooth(s) for s in per_ss] for per_ss in joint])
    phi = joint.sum(axis=3)
    psi = joint.sum(axis=2)

    total = int(residue_counts.sum())
    print("chains %d, residues counted %d" % (len(paths), total))
    print("smallest joint slice %d observations, %d slices smoothed" % (
        int(joint_counts.sum(axis=(2, 3)).min()),
        int((joint_counts.sum(axis=(2, 3)) < SPARSE).sum())))
    for label, slice2d in (("helix ALA", joint[2, 5]), ("strand VAL", joint[1, 17])):
        i, j = peak(slice2d)
        print("%s peak: bin (%d, %d), phi %d to %d, psi %d to %d degrees"
              % (label, i, j, -180 + 10 * i, -170 + 10 * i, -180 + 10 * j, -170 + 10 * j))

    with open(OUTPUT, "w") as out:
        out.write("// Backbone torsion statistics of %d corpus chains (%d residues), generated\n"
                  "// by scripts/make_torsion_tables.py: do not edit by hand.\n" % (len(paths), total))
        out.write('#include "energy/torsion_tables.h"\n\nnamespace pelorvaine {\n\n')
        out.write(c_array("kResidueTorsionTable", "float", residue.astype(np.float32)))
        out.write(c_array("kJointTorsionTable", "float", joint.astype(np.float32)))
        out.write(c_array("kTorsionEnergyTable", "float", energy.astype(np.float32)))
        out.write(c_array("kPhiTable", "double", phi))
        out.write(c_array("kPsiTable", "double", psi))
        out.write("\n}  // namespace pelorvaine\n")


if __name__ == "__main__":
    main()

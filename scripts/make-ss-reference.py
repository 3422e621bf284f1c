#!/usr/bin/python3
"""Reference secondary-structure letters from Debian's mkdssp (4.2.2).

Method: every structure named below is run through /usr/bin/mkdssp with
"--output-format dssp"; the letter of each residue (column 17 of the residue
table, blank written as '-') is kept with its residue number and insertion
code, break lines ('!') are dropped. Files that lack HEADER and CRYST1 lines
(the pdb-entries chains and the NMR models) get minimal ones first, which
mkdssp needs; the corpus files are read as they are, and when mkdssp
refuses one (stray TER lines before the first ATOM record) its ATOM records
are given again with minimal header lines. A file that mkdssp refuses both
ways is left out and named on standard error.

Output (tests/energy/fixtures/ss_reference.txt): for each chain a line
">name", a line of letters, and a line of residue keys in the same order,
runs of consecutive numbers without insertion code written "first-last",
other keys as the number followed by the insertion code.

Usage: scripts/make-ss-reference.py [data-dir] [output]
"""
import gzip
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "shared", "data")
OUT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
    HERE, "..", "tests", "energy", "fixtures", "ss_reference.txt")
HEADER = ("HEADER    PROTEIN                                 01-JAN-00   XXXX\n"
          "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1\n")


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        return f.read()


def run_mkdssp(pdb_text):
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "in.pdb")
        target = os.path.join(tmp, "out.dssp")
        with open(source, "w") as f:
            f.write(pdb_text)
        done = subprocess.run(["/usr/bin/mkdssp", "--output-format", "dssp", source, target],
                              capture_output=True)
        if done.returncode != 0:
            return None
        with open(target) as f:
            lines = f.read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("  #  RESIDUE"))
    residues = []
    for line in lines[start + 1:]:
        if len(line) < 17 or line[13] == "!":
            continue
        key = (int(line[5:10]), line[10])
        letter = line[16] if line[16] != " " else "-"
        residues.append((key, letter))
    return residues


def compact_keys(keys):
    parts = []
    run = None
    for number, icode in keys:
        if icode == " " and run and number == run[1] + 1:
            run[1] = number
            continue
        if run:
            parts.append(str(run[0]) if run[0] == run[1] else "%d-%d" % tuple(run))
            run = None
        if icode == " ":
            run = [number, number]
        else:
            parts.append("%d%s" % (number, icode))
    if run:
        parts.append(str(run[0]) if run[0] == run[1] else "%d-%d" % tuple(run))
    return " ".join(parts)


def first_model_atoms(text):
    """ATOM records up to the first ENDMDL, with minimal header lines."""
    atoms = []
    for line in text.splitlines():
        if line.startswith("ENDMDL"):
            break
        if line.startswith("ATOM  "):
            atoms.append(line)
    return HEADER + "\n".join(atoms) + "\nEND\n"


def require_inputs():
    """Ends the run with one line, not a traceback, when an input is absent."""
    if not os.path.isfile(os.path.join(DATA, "pdb-corpus.list")):
        sys.exit("make-ss-reference.py: needs the shared data folder (pdb-entries, nmr-1ni7, "
                 "pdb-corpus and pdb-corpus.list); none at %s (give another as the first "
                 "argument)" % os.path.abspath(DATA))
    if not os.access("/usr/bin/mkdssp", os.X_OK):
        sys.exit("make-ss-reference.py: needs /usr/bin/mkdssp (Debian package dssp)")


def main():
    require_inputs()
    entries = [("pdb-entries/1hpv_A.pdb", True), ("pdb-entries/1tii_D.pdb", True)]
    entries += [("nmr-1ni7/model_%02d.pdb" % m, True) for m in (1, 7, 13)]
    with open(os.path.join(DATA, "pdb-corpus.list")) as f:
        entries += [("pdb-corpus/" + l.strip(), False) for l in f if l.strip()]
    with open(OUT, "w") as out:
        out.write("# Made by scripts/make-ss-reference.py with /usr/bin/mkdssp; do not edit.\n")
        for relative, needs_header in entries:
            text = read_text(os.path.join(DATA, relative))
            residues = run_mkdssp(first_model_atoms(text) if needs_header else text)
            if residues is None and not needs_header:
                residues = run_mkdssp(first_model_atoms(text))
            if residues is None:
                print("mkdssp refused %s" % relative, file=sys.stderr)
                continue
            out.write(">%s\n%s\n%s\n" % (relative, "".join(l for _, l in residues),
                                         compact_keys([k for k, _ in residues])))


if __name__ == "__main__":
    main()

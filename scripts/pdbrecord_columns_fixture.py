#!/usr/bin/python3
# Writes tests/pdbrecord/1hpv_A_columns.tsv: the ATOM columns of
# examples/1hpv_A.pdb as gemmi parses them, one atom a line, tab-separated:
# serial, atom name (gemmi's padded name, left-justified in four columns),
# alternate location (blank when none), residue name, chain, residue number,
# insertion code, x, y, z (3 decimals), occupancy, temperature factor
# (2 decimals), segment identifier, element columns, charge columns.
#
# Method: gemmi reads the file after every line is cut to its first 76
# columns, because 1HPV carries a record sequence number in columns 77-80
# that gemmi would take as element and charge (and refuse). Those last two
# fields are therefore the raw text of columns 77-78 and 79-80 of each
# ATOM line, cut out here with plain slicing rather than by gemmi.
# Run once with Debian's python3 (it has gemmi); the output is checked in.
import os
import sys

import gemmi

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "examples", "1hpv_A.pdb")
TARGET = os.path.join(ROOT, "tests", "pdbrecord", "1hpv_A_columns.tsv")


def main():
    with open(SOURCE) as handle:
        lines = handle.read().splitlines()
    atom_lines = [line for line in lines if line.startswith("ATOM  ")]
    structure = gemmi.read_pdb_string("\n".join(line[:76] for line in lines) + "\n")
    rows = []
    for chain in structure[0]:
        for residue in chain:
            for atom in residue:
                altloc = atom.altloc if atom.altloc != "\0" else " "
                rows.append([
                    str(atom.serial), atom.padded_name().ljust(4), altloc, residue.name,
                    chain.name, str(residue.seqid.num), residue.seqid.icode,
                    "%.3f" % atom.pos.x, "%.3f" % atom.pos.y, "%.3f" % atom.pos.z,
                    "%.2f" % atom.occ, "%.2f" % atom.b_iso, residue.segment])
    if len(rows) != len(atom_lines):
        sys.exit("gemmi read %d atoms, the file has %d ATOM lines" % (len(rows), len(atom_lines)))
    with open(TARGET, "w") as out:
        for row, line in zip(rows, atom_lines):
            out.write("\t".join(row + [line[76:78], line[78:80]]) + "\n")


if __name__ == "__main__":
    main()

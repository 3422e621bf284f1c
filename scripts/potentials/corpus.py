#!/usr/bin/python3
"""Reads the chains of the PDB corpus the way the library does.

Shared by the table derivations beside it: ATOM records in fixed columns,
residues as runs of equal residue number and insertion code, residue types
in the library's order (G C D E F A H I K L M N P Q R S T V W Y), and each
residue's side-chain reference atom (CB, or CA of glycine).
"""
import gzip
import os
import sys

try:
    import numpy as np
except ImportError:
    sys.exit("%s: needs numpy (Debian package python3-numpy)" % os.path.basename(sys.argv[0]))

TYPES = ["GLY", "CYS", "ASP", "GLU", "PHE", "ALA", "HIS", "ILE", "LYS", "LEU",
         "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"]
TYPE_INDEX = {name: i for i, name in enumerate(TYPES)}

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.normpath(os.path.join(PROJECT, "..", "shared", "data", "pdb-corpus"))


class Residue:
    def __init__(self, name, number, icode):
        self.name = name
        self.type = TYPE_INDEX.get(name, -1)
        self.number = number
        self.icode = icode
        self.atoms = {}  # four-character atom name -> coordinates

    def reference(self):
        """CB, or CA of glycine; None when missing."""
        return self.atoms.get(" CA " if self.type == 0 else " CB ")


def read_chain(path):
    residues = []
    with gzip.open(path, "rt") as lines:
        for line in lines:
            if not line.startswith("ATOM"):
                continue
            key = (int(line[22:26]), line[26])
            if not residues or (residues[-1].number, residues[-1].icode) != key:
                residues.append(Residue(line[17:20], key[0], key[1]))
            xyz = np.array([float(line[30:38]), float(line[38:46]), float(line[46:54])])
            residues[-1].atoms.setdefault(line[12:16], xyz)
    return residues


def require_corpus(corpus=CORPUS):
    """Ends the run with one line, not a traceback, when the corpus is absent."""
    if not os.path.isdir(corpus):
        sys.exit("%s: needs the PDB corpus (gzipped chains of ../shared/data/pdb-corpus "
                 "beside the clone); no folder at %s" % (os.path.basename(sys.argv[0]), corpus))


def corpus_chains(corpus=CORPUS):
    """(file name, residues) of every chain of the corpus, in name order."""
    require_corpus(corpus)
    for name in sorted(os.listdir(corpus)):
        if name.endswith(".pdb.gz"):
            yield name, read_chain(os.path.join(corpus, name))

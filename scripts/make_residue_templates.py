#!/usr/bin/python3
"""Writes sidechain/residue_template_coordinates.inc: the coordinates of the
fifteen residue templates that are not given as measured literals (GLY CYS
ASP GLU ILE LYS LEU MET ASN PRO GLN ARG SER THR VAL).

Method. Every template starts from the backbone of the ALA template (N, CA,
C, O and CB at their literal positions; GLY drops CB). The side-chain atoms
are then placed one after the other with the internal coordinates of the
side-chain builders (bond length, bond angle, dihedral from three atoms
placed before; the THR CG2 off-plane construction; the VAL, ILE and LEU
branch rotations of 120 degrees; the amide nitrogens on the bisector; the
second carboxylate oxygen at the first one's torsion plus 180; the arginine
guanidinium construction), so that each template has exactly the geometry
the builders give. The side-chain torsions are those of a common rotamer of
each type (CHIS below, degrees). Coordinates are printed to 3 decimals, like
the measured templates.

Run from the repository root:  /usr/bin/python3 scripts/make_residue_templates.py
"""
import math
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "sidechain", "residue_template_coordinates.inc")

ALA = {"N": (-0.251, -1.174, -0.229), "CA": (0.213, 0.208, -0.013), "C": (1.745, 0.063, 0.027),
       "O": (2.170, -1.063, 0.292), "CB": (-0.364, 0.835, 1.305)}

CHIS = {
    "CYS": [-65.0], "SER": [65.0], "THR": [60.0], "VAL": [175.0],
    "ASP": [-70.0, -15.0], "ASN": [-65.0, -40.0], "ILE": [-65.0, 170.0],
    "LEU": [-65.0, 175.0], "PRO": [30.0, -35.0], "GLU": [-65.0, 180.0, -10.0],
    "GLN": [-65.0, 180.0, -25.0], "MET": [-65.0, 180.0, -70.0],
    "LYS": [-65.0, 180.0, 180.0, 180.0], "ARG": [-65.0, 180.0, 180.0, 180.0],
}

# The function name used for each type in the library, and its C++ table name.
TABLE_NAMES = {
    "GLY": "kGlycineAtoms", "CYS": "kCysteineAtoms", "ASP": "kAspartateAtoms",
    "GLU": "kGlutamateAtoms", "ILE": "kIsoleucineAtoms", "LYS": "kLysineAtoms",
    "LEU": "kLeucineAtoms", "MET": "kMethionineAtoms", "ASN": "kAsparagineAtoms",
    "PRO": "kProlineAtoms", "GLN": "kGlutamineAtoms", "ARG": "kArginineAtoms",
    "SER": "kSerineAtoms", "THR": "kThreonineAtoms", "VAL": "kValineAtoms",
}


def unit(v):
    n = np.linalg.norm(v)
    return v / n if n > 1e-6 else v


def by_torsion(a, b, c, length, angle, torsion):
    """D bonded to C: |CD| = length, angle B-C-D, dihedral A-B-C-D (degrees)."""
    angle, torsion = math.radians(angle), math.radians(torsion)
    bc = unit(c - b)
    n = unit(np.cross(b - a, bc))
    m = np.cross(n, bc)
    return c + length * (-math.cos(angle) * bc + math.sin(angle) * math.cos(torsion) * m
                         + math.sin(angle) * math.sin(torsion) * n)


def bisector(a, b, c, distance):
    return b + distance * unit(unit(b - a) + unit(b - c))


def off_plane(a, b, c, length, alpha):
    bis = unit(unit(b - a) + unit(b - c))
    n = unit(np.cross(b - a, b - c))
    alpha = math.radians(alpha)
    return b + length * (math.cos(alpha) * bis + math.sin(alpha) * n)


def turned(point, centre, axis, degrees):
    """point turned right-handed about unit(axis) through centre."""
    u = unit(axis)
    t = math.radians(degrees)
    v = point - centre
    return centre + (v * math.cos(t) + np.cross(u, v) * math.sin(t)
                     + u * np.dot(u, v) * (1.0 - math.cos(t)))


def guanidinium(cd, ne, cz):
    u = unit(ne - cz)
    n = unit(np.cross(u, cd - cz))
    p = unit(np.cross(u, n))
    s, c = math.sin(60.0), math.cos(60.0)  # 60 radians, as the builder takes it
    a = cz + 1.365 * s * u
    b = 1.365 * c * p
    return a + b, a - b


def side_chain(name, x):
    """Adds the side-chain atoms of one type to x (name -> position), in order."""
    chi = CHIS.get(name, [])
    N, CA, CB = x["N"], x["CA"], x["CB"] if "CB" in x else None
    if name == "CYS":
        x["SG"] = by_torsion(N, CA, CB, 1.42, 112.5, chi[0])
    elif name == "SER":
        x["OG"] = by_torsion(N, CA, CB, 1.42, 110.1, chi[0])
    elif name == "THR":
        x["OG1"] = by_torsion(N, CA, CB, 1.42, 110.1, chi[0])
        x["CG2"] = off_plane(CA, CB, x["OG1"], 1.538, 54.7)
    elif name == "VAL":
        x["CG1"] = by_torsion(N, CA, CB, 1.53, 113.5, chi[0])
        x["CG2"] = turned(x["CG1"], CB, CB - CA, 120.0)
    elif name == "ILE":
        cg1 = by_torsion(N, CA, CB, 1.538, 113.5, chi[0])
        x["CG2"] = turned(cg1, CB, CB - CA, -120.0)
        x["CG1"] = cg1
        x["CD1"] = by_torsion(CA, CB, cg1, 1.528, 113.5, chi[1])
    elif name == "LEU":
        x["CG"] = by_torsion(N, CA, CB, 1.53, 113.5, chi[0])
        x["CD1"] = by_torsion(CA, CB, x["CG"], 1.528, 115.0, chi[1])
        x["CD2"] = turned(x["CD1"], x["CG"], x["CG"] - CB, 120.0)
    elif name == "MET":
        x["CG"] = by_torsion(N, CA, CB, 1.53, 113.5, chi[0])
        x["SD"] = by_torsion(CA, CB, x["CG"], 1.818, 114.5, chi[1])
        x["CE"] = by_torsion(CB, x["CG"], x["SD"], 1.816, 95.0, chi[2])
    elif name == "PRO":
        x["CG"] = by_torsion(N, CA, CB, 1.53, 113.5, chi[0])
        x["CD"] = by_torsion(CA, CB, x["CG"], 1.53, 113.6, chi[1])
    elif name == "ASN":
        x["CG"] = by_torsion(N, CA, CB, 1.522, 108.0, chi[0])
        x["OD1"] = by_torsion(CA, CB, x["CG"], 1.23, 121.0, chi[1])
        x["ND2"] = bisector(CB, x["CG"], x["OD1"], 1.36)
    elif name == "ASP":
        x["CG"] = by_torsion(N, CA, CB, 1.522, 108.0, chi[0])
        x["OD1"] = by_torsion(CA, CB, x["CG"], 1.26, 118.0, chi[1])
        x["OD2"] = by_torsion(CA, CB, x["CG"], 1.26, 118.0, chi[1] + 180.0)
    elif name in ("GLN", "GLU"):
        x["CG"] = by_torsion(N, CA, CB, 1.53, 113.5, chi[0])
        x["CD"] = by_torsion(CA, CB, x["CG"], 1.522, 108.0, chi[1])
        if name == "GLN":
            x["OE1"] = by_torsion(CB, x["CG"], x["CD"], 1.23, 121.0, chi[2])
            x["NE2"] = bisector(x["CG"], x["CD"], x["OE1"], 1.36)
        else:
            x["OE1"] = by_torsion(CB, x["CG"], x["CD"], 1.26, 118.0, chi[2])
            x["OE2"] = by_torsion(CB, x["CG"], x["CD"], 1.26, 118.0, chi[2] + 180.0)
    elif name in ("LYS", "ARG"):
        x["CG"] = by_torsion(N, CA, CB, 1.53, 113.5, chi[0])
        x["CD"] = by_torsion(CA, CB, x["CG"], 1.53, 113.6, chi[1])
        if name == "LYS":
            x["CE"] = by_torsion(CB, x["CG"], x["CD"], 1.53, 113.6, chi[2])
            x["NZ"] = by_torsion(x["CG"], x["CD"], x["CE"], 1.48, 110.0, chi[3])
        else:
            x["NE"] = by_torsion(CB, x["CG"], x["CD"], 1.49, 107.5, chi[2])
            x["CZ"] = by_torsion(x["CG"], x["CD"], x["NE"], 1.365, 120.0, chi[3])
            x["NH1"], x["NH2"] = guanidinium(x["CD"], x["NE"], x["CZ"])


def pdb_name(atom):
    return " %-3s" % atom


def template(name):
    x = {k: np.array(v) for k, v in ALA.items()}
    if name == "GLY":
        del x["CB"]
    side_chain(name, x)
    return x


def main():
    lines = ["// Generated by scripts/make_residue_templates.py: side chains built with the",
             "// builders' internal coordinates on the ALA template backbone. Do not edit.", ""]
    for name, table in TABLE_NAMES.items():
        lines.append("constexpr TemplateAtom %s[] = {" % table)
        for atom, xyz in template(name).items():
            lines.append('    {"%s", %.3f, %.3f, %.3f},' % ((pdb_name(atom),) + tuple(xyz)))
        lines.append("};")
    with open(OUT, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

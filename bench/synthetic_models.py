#!/usr/bin/python3
# Synthetic model set for the all-against-all benchmarks: one chain of 296
# residues made of the C-alpha atoms of 1HPV chains A and B and 1TII chain D,
# laid end to end and numbered 1..296, and `count` copies of it, each given
# two random hinge moves (the residues after a random hinge turned by up to
# 25 degrees about a random axis through the hinge's C-alpha), Gaussian noise
# of 0.4 angstrom per coordinate and a random rigid move. The random stream is
# seeded, so a seed always gives the same files.
# Usage: bench/synthetic_models.py COUNT OUT_DIR [SEED] [PDB_DIR]
# Writes OUT_DIR/model_NNNN.pdb and OUT_DIR/models.list (absolute paths).
import math
import os
import random
import sys

SOURCES = ("1hpv_A.pdb", "1hpv_B.pdb", "1tii_D.pdb")
HINGES = 2
MAX_HINGE_DEGREES = 25.0
NOISE = 0.4


def read_calphas(path):
    residues = []
    with open(path) as f:
        for line in f:
            if line.startswith("ATOM  ") and line[12:16] == " CA " and line[16] in " A":
                xyz = [float(line[30:38]), float(line[38:46]), float(line[46:54])]
                residues.append((line[17:20], xyz))
    return residues


def base_chain(pdb_dir):
    # Each later segment is moved 12 angstrom along x past the one before,
    # so the segments do not overlap.
    chain = []
    shift = 0.0
    for name in SOURCES:
        segment = read_calphas(os.path.join(pdb_dir, name))
        low = min(p[0] for _, p in segment)
        high = max(p[0] for _, p in segment)
        offset = shift - low
        chain.extend((res, [p[0] + offset, p[1], p[2]]) for res, p in segment)
        shift += high - low + 12.0
    return chain


def random_axis(rng):
    while True:
        v = [rng.gauss(0.0, 1.0) for _ in range(3)]
        n = math.sqrt(sum(c * c for c in v))
        if n > 1e-6:
            return [c / n for c in v]


def rotation(axis, angle):
    x, y, z = axis
    c, s = math.cos(angle), math.sin(angle)
    t = 1.0 - c
    return [[t * x * x + c, t * x * y - s * z, t * x * z + s * y],
            [t * x * y + s * z, t * y * y + c, t * y * z - s * x],
            [t * x * z - s * y, t * y * z + s * x, t * z * z + c]]


def turn(points, start, r, centre):
    for p in points[start:]:
        d = [p[k] - centre[k] for k in range(3)]
        for k in range(3):
            p[k] = centre[k] + sum(r[k][j] * d[j] for j in range(3))


def model(chain, rng):
    points = [list(p) for _, p in chain]
    n = len(points)
    for _ in range(HINGES):
        hinge = rng.randrange(20, n - 20)
        angle = math.radians(rng.uniform(-MAX_HINGE_DEGREES, MAX_HINGE_DEGREES))
        turn(points, hinge + 1, rotation(random_axis(rng), angle), list(points[hinge]))
    for p in points:
        for k in range(3):
            p[k] += rng.gauss(0.0, NOISE)
    r = rotation(random_axis(rng), rng.uniform(0.0, math.pi))
    move = [rng.uniform(-30.0, 30.0) for _ in range(3)]
    turn(points, 0, r, [0.0, 0.0, 0.0])
    return [[p[k] + move[k] for k in range(3)] for p in points]


def write_model(path, chain, points):
    with open(path, "w") as f:
        for i, ((res, _), p) in enumerate(zip(chain, points), start=1):
            f.write("ATOM  %5d  CA  %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C\n"
                    % (i, res, i, p[0], p[1], p[2]))
        f.write("END\n")


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: synthetic_models.py COUNT OUT_DIR [SEED] [PDB_DIR]")
    count = int(sys.argv[1])
    out = os.path.abspath(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    here = os.path.dirname(os.path.abspath(__file__))
    pdb_dir = sys.argv[4] if len(sys.argv) > 4 else os.path.join(here, "..", "..", "shared", "data", "pdb-entries")
    rng = random.Random(seed)
    chain = base_chain(pdb_dir)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "models.list"), "w") as names:
        for m in range(1, count + 1):
            path = os.path.join(out, "model_%04d.pdb" % m)
            write_model(path, chain, model(chain, rng))
            names.write(path + "\n")


if __name__ == "__main__":
    main()

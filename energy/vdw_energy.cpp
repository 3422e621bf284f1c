// Van der Waals clash and Lennard-Jones energies over a residue grid.
#include "energy/vdw_energy.h"

#include <cmath>
#include <cstdlib>

#include "energy/cell_pairs.h"
#include "energy/data_files.h"
#include "energy/disulphide.h"
#include "energy/residue_prescreens.h"
#include "pdb/cell_sweep.h"
#include "pdb/chain.h"
#include "pdb/grid.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// Sums clash and Lennard-Jones energies over pairs of residues from a spatial grid. ChainVdwEnergy
// resets the residue shares, selects disulphides and sweeps the cells; AddResiduePair filters and
// orders each residue pair, and AddAtomPair scores its atom pairs. Half of each pair energy goes
// to either residue, so the residue shares add up to the chain total. The Lennard-Jones tables are
// shared by the whole process and must be filled by InitLJ before a pair is scored with them.
constexpr int kLJTypes = 10;  // 1..9, 0 for none
constexpr AtomFlags kMaskProlineCD = 0x110402;
// Applied once per chain, after the sweep; LJPairTerms and AddCellPairVdwEnergy work with unscaled
// values.
constexpr double kLJScale = 0.001;
constexpr double kSwitchFraction = 0.7;

// Radius and depth of the Lennard-Jones atom types 1..9.
constexpr double kLJRadius[kLJTypes] = {0.0, 1.65, 1.6, 2.385, 2.235, 2.165, 1.85, 1.75, 1.85, 2.0};
constexpr double kLJDepth[kLJTypes] = {0.0, 0.15, 0.2, 0.049, 0.114, 0.181, 0.12, 0.16, 0.08, 0.2};

using LJTable = double[kLJTypes][kLJTypes];

struct LJState {
  bool initialised = false;
  // contact and switchAt hold squared distances, so LJPairTerms can compare and divide without a
  // square root. It reads those two, force, vdwInter and vdwFactor; the other tables are steps of
  // InitLJ that ReportLJ prints.
  LJTable contact{}, force{}, switchAt{}, value{}, ljGrad{}, intercept{}, vdwGrad{}, vdwInter{},
      vdwFactor{};
};

LJState& LJ() {
  static LJState state;
  return state;
}

// 1 C, 2 N, 3 O, 4 S; 0 for every other element (hydrogens included).
int ElementClass(const char* atomName) {
  // The element is taken from the second character, as in " CA "; the test of the first keeps an
  // empty name from being read past its end.
  switch (atomName[0] == '\0' ? '\0' : atomName[1]) {
    case 'C': return 1;
    case 'N': return 2;
    case 'O': return 3;
    case 'S': return 4;
    default: return 0;
  }
}

// (r_a + r_b)^2 of the element classes 1..4; row and column 0 stay 0.
struct ElementPairs {
  double squared[5][5] = {};
  ElementPairs() {
    const char* names[5] = {" X  ", " C  ", " N  ", " O  ", " S  "};
    for (int a = 1; a < 5; ++a) {
      for (int b = 1; b < 5; ++b) {
        // For C and N, r = 1.53 + 1.395 = 2.925, stored as about 8.556.
        const double r = ElementRadius(names[a]) + ElementRadius(names[b]);
        squared[a][b] = r * r;
      }
    }
  }
};

const ElementPairs& ElementPairTable() {
  static const ElementPairs table;
  return table;
}

bool IsAtom(const Atom* atom, AtomFlags mask) { return HasAllFlags(atom->flags, mask); }

// Pairs across the peptide bond of residues i (a) and i + 1 (b) that are
// bonded or nearly so.
bool CovalentlyExcluded(const Atom* a, const Atom* b) {
  if (!(a->flags & kFlagBackboneGroup)) return false;
  // The codes count bonds from the peptide bond: C of residue i is 0, CA and O are 1, other
  // backbone-group atoms 2; on the other side N is 0, CA 1, C 2, O 3.
  const int codeA = IsAtom(a, kMaskC) ? 0 : IsAtom(a, kMaskCA) || IsAtom(a, kMaskO) ? 1 : 2;
  if (b->flags & kFlagBackboneGroup) {
    const int codeB = IsAtom(b, kMaskN)    ? 0
                      : IsAtom(b, kMaskCA) ? 1
                      : IsAtom(b, kMaskC)  ? 2
                      : IsAtom(b, kMaskO)  ? 3
                                           : 2;
    // The peptide bond adds one, so a sum of 2 means three bonds. CA to CA (1 + 1) is left out,
    // while O to C (1 + 2) is scored.
    return codeA + codeB <= 2;
  }
  // Proline's ring bonds CD to N, which puts CD two bonds from the preceding C; other side-chain
  // atoms stay in.
  return codeA == 0 && b->residueType == kProline && IsAtom(b, kMaskProlineCD);
}

double Distance2(const Atom* a, const Atom* b) {
  const double dx = a->coord[0] - b->coord[0], dy = a->coord[1] - b->coord[1],
               dz = a->coord[2] - b->coord[2];
  return dx * dx + dy * dy + dz * dz;
}

void AddAtomPair(const Atom* a, const Atom* b, Residue* lo, Residue* hi, double t,
                 double* vdwSum, bool withLJ) {
  double d2;
  if (withLJ) {
    d2 = Distance2(a, b);
    // Taken before the clash test and without a distance limit, so atom pairs beyond the clash
    // radius still contribute here.
    const LJTerms lj = LJPairTerms(a->ljType, b->ljType, d2);
    lo->ljRepulsion += 0.5 * lj.repulsion;
    hi->ljRepulsion += 0.5 * lj.repulsion;
    lo->ljAttraction += 0.5 * lj.attraction;
    hi->ljAttraction += 0.5 * lj.attraction;
  } else {
    if (FartherThan(a->coord, b->coord, t)) return;
    d2 = Distance2(a, b);
  }
  if (d2 <= t) {
    // Runs from 0 at the contact distance to 1 for coinciding atoms. Two carbons 2.0 apart have t
    // = 9.364 and d2 = 4, giving about 0.573.
    const double v = (t - d2) / t;
    *vdwSum += v;
    lo->clashEnergy += 0.5 * v;
    hi->clashEnergy += 0.5 * v;
  }
}

void AddResiduePair(Residue* p, Residue* q, int minSeparation, double* vdwSum, bool withLJ) {
  if (!p->firstAtom || !q->firstAtom) return;
  // Insertion codes do not count: residues 52 and 52A differ by 0 and are skipped when
  // minSeparation is 1.
  if (std::abs(q->firstAtom->resSeq - p->firstAtom->resSeq) < minSeparation) return;
  if (ResiduePairOutOfContactRange(p, q)) return;
  // Put in chain order because both the adjacency test and CovalentlyExcluded expect the earlier
  // residue first.
  Residue* lo = p->index < q->index ? p : q;
  Residue* hi = lo == p ? q : p;
  if (lo->residueType == kCysteine && hi->residueType == kCysteine &&
      IsDisulphidePair(lo->index, hi->index)) {
    return;
  }
  const bool adjacent = lo->next == hi;
  const ElementPairs& pairs = ElementPairTable();
  // lastAtom is included and ends the walk, whatever its next link points to.
  for (const Atom* a = lo->firstAtom; a; a = a == lo->lastAtom ? nullptr : a->next) {
    const int classA = ElementClass(a->name);
    if (classA == 0) continue;
    for (const Atom* b = hi->firstAtom; b; b = b == hi->lastAtom ? nullptr : b->next) {
      const int classB = ElementClass(b->name);
      if (classB == 0 || (adjacent && CovalentlyExcluded(a, b))) continue;
      AddAtomPair(a, b, lo, hi, pairs.squared[classA][classB], vdwSum, withLJ);
    }
  }
}

// c and sw are printed as plain distances, although the contact and switch tables store their
// squares.
void ReportLJ(int i, int j, const LJState& s, double c, double epsilon, double sw, double scale) {
  InfoMsg(2, "InitLJ     [%d][%d]", i, j);
  InfoMsg(2, "Contact    [%d][%d] = %g", i, j, c);
  InfoMsg(2, "Force      [%d][%d] = %g", i, j, epsilon);
  InfoMsg(2, "Switch     [%d][%d] = %g", i, j, sw);
  InfoMsg(2, "Value      [%d][%d] = %g", i, j, s.value[i][j]);
  InfoMsg(2, "LJ Grad    [%d][%d] = %g", i, j, s.ljGrad[i][j]);
  InfoMsg(2, "Intercept  [%d][%d] = %g", i, j, s.intercept[i][j]);
  InfoMsg(2, "VdW Grad   [%d][%d] = %g", i, j, s.vdwGrad[i][j]);
  InfoMsg(2, "VdW Scale  [%d][%d] = %g", i, j, scale);
  InfoMsg(2, "VdW Inter  [%d][%d] = %g", i, j, s.vdwInter[i][j]);
  InfoMsg(2, "VdW Factor [%d][%d] = %g", i, j, s.vdwFactor[i][j]);
}

}  // namespace

double ElementRadius(const char* atomName) {
  static const double kC = 1.53, kH = 1.08, kN = 1.395, kO = 1.26, kS = 1.665, kOther = 1.8;
  switch (atomName[0] == '\0' ? '\0' : atomName[1]) {
    case 'C': return kC;
    case 'H': return kH;
    case 'N': return kN;
    case 'O': return kO;
    case 'S': return kS;
    default: return kOther;
  }
}

void InitLJ() {
  LJState& s = LJ();
  if (s.initialised) return;
  s.initialised = true;
  for (int i = 1; i < kLJTypes; ++i) {
    for (int j = 1; j < kLJTypes; ++j) {
      const double c = kLJRadius[i] + kLJRadius[j];
      // Depths combine by arithmetic mean: types 1 and 2 give (0.15 + 0.2) / 2 = 0.175.
      const double epsilon = (kLJDepth[i] + kLJDepth[j]) * 0.5;
      const double sw = kSwitchFraction * c;
      s.contact[i][j] = c * c;
      s.force[i][j] = epsilon;
      s.switchAt[i][j] = sw * sw;
      const double ratio = (c * c) / (sw * sw);
      // ratio is 1 / 0.49 for each pair, so the value at the switch distance is about 72.25 - 17.0
      // = 55.25 times epsilon.
      s.value[i][j] = epsilon * (std::pow(ratio, 6) - 2.0 * std::pow(ratio, 3));
      const double c6 = std::pow(c, 6);
      s.ljGrad[i][j] = -12.0 * epsilon * c6 * (c6 * std::pow(sw, -13) - std::pow(sw, -7));
      s.intercept[i][j] = s.value[i][j] - sw * s.ljGrad[i][j];
      s.vdwGrad[i][j] = -2.0 * sw / c;
      // Both gradients are negative, so scale is positive and the core rises towards d = 0, where
      // it reaches the finite vdwInter. At d2 = sw * sw the scale terms cancel and leave value, so
      // the total energy has no step at the switch.
      const double scale = s.ljGrad[i][j] / s.vdwGrad[i][j];
      s.vdwInter[i][j] = s.value[i][j] + scale;
      s.vdwFactor[i][j] = scale / (sw * sw);
      ReportLJ(i, j, s, c, epsilon, sw, scale);
    }
  }
}

LJTerms LJPairTerms(int i, int j, double d2) {
  LJTerms terms;
  if (i < 1 || j < 1 || i >= kLJTypes || j >= kLJTypes) return terms;
  const LJState& s = LJ();
  // Coinciding atoms end up here, which keeps d2 = 0 out of the division below.
  if (d2 < s.switchAt[i][j]) {
    terms.repulsion = s.vdwInter[i][j] - s.vdwFactor[i][j] * d2;
  } else {
    // At the contact distance q is 1: repulsion epsilon and attraction -2 epsilon, the minimum of
    // -epsilon in total.
    const double q = s.contact[i][j] / d2;
    const double q3 = q * q * q;
    terms.repulsion = s.force[i][j] * q3 * q3;
    terms.attraction = -2.0 * s.force[i][j] * q3;
  }
  return terms;
}

// Only adds to what is there: the caller zeroes the sum and the residue shares, selects the
// disulphides and, for withLJ, runs InitLJ beforehand.
void AddCellPairVdwEnergy(Residue* cellA, Residue* cellB, int minSeparation, double* vdwSum,
                          bool withLJ) {
  ForEachResiduePairBetween(cellA, cellB, [&](Residue* p, Residue* q) {
    AddResiduePair(p, q, minSeparation, vdwSum, withLJ);
  });
}

double ChainVdwEnergy(ResidueGrid& grid, int minSeparation, bool withLJ) {
  Chain* chain = grid.chain;
  if (!chain) return 0.0;
  chain->AssignResidues(true, true);
  if (withLJ) InitLJ();
  for (Residue* r = chain->firstResidue; r; r = r->next) {
    // The sweep accumulates into these fields, so values from an earlier call must go first.
    // Without withLJ both Lennard-Jones shares stay 0.0.
    r->clashEnergy = r->ljAttraction = r->ljRepulsion = 0.0;
  }
  double vdwSum = 0.0;
  // Must precede the sweep, since AddResiduePair asks IsDisulphidePair about each cysteine pair it
  // reaches.
  SelectDisulphides(chain);
  SweepResidueCellPairs(grid, [&](Residue* p, Residue* q) {
    AddResiduePair(p, q, minSeparation, &vdwSum, withLJ);
  });
  ChainStats& totals = ChainTotals(*chain);
  totals.VDW = vdwSum;
  // Without withLJ the stored LJ total is left as it was.
  if (withLJ) {
    double lj = 0.0;
    for (Residue* r = chain->firstResidue; r; r = r->next) {
      r->ljAttraction *= kLJScale;
      r->ljRepulsion *= kLJScale;
      lj += r->ljAttraction + r->ljRepulsion;
    }
    totals.LJ = lj;
  }
  return vdwSum;
}

// The grid lives only for this call; the residue shares and totals remain on the chain.
double ChainVdwEnergy(Chain* chain, int minSeparation, bool withLJ) {
  ResidueGrid grid;
  unsigned nx, ny, nz;
  grid.Build(chain, kResidueGridCell, nx, ny, nz);
  const double vdw = ChainVdwEnergy(grid, minSeparation, withLJ);
  grid.Clear();
  return vdw;
}

}  // namespace pelorvaine

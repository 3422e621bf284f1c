// Backbone geometry report: per residue the backbone torsions, the
// secondary-structure letter and the torsion energy, optionally bond angles
// and lengths, and flags for rare torsion bins and cis peptides.
#include "energy/backbone_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "energy/secondary_structure.h"
#include "energy/torsions.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/geometry.h"
#include "support/placement.h"

namespace pelorvaine {

namespace {

// Marks an angle that could not be measured. It lies far outside -180 to 180, so it stands out in
// the table and cannot pass the cis test on omega.
constexpr double kUndefined = 999.9;
// acos is undefined for a zero-length vector: 999 radians in degrees.
constexpr double kUndefinedAngleDegrees = kUndefinedAngle * kRadiansToDegrees;

// Does no null test: callers check both atoms first.
double Distance(const Atom* a, const Atom* b) {
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = a->coord[k] - b->coord[k];
  return std::sqrt(Dot3(d, d));
}

// Angle a-b-c at b, in degrees.
double AngleAt(const Atom* a, const Atom* b, const Atom* c) {
  double u[3], v[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = a->coord[k] - b->coord[k];
    v[k] = c->coord[k] - b->coord[k];
  }
  // The product is zero when either end atom coincides with b. The division below would then give
  // NaN, so the undefined angle is returned instead.
  const double lengths = std::sqrt(Dot3(u, u)) * std::sqrt(Dot3(v, v));
  if (lengths == 0.0) return kUndefinedAngleDegrees;
  double cosine = Dot3(u, v) / lengths;
  // Rounding can push the cosine of nearly collinear atoms just past 1, for example to
  // 1.0000000002, where acos returns NaN.
  cosine = cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine);
  return std::acos(cosine) * kRadiansToDegrees;
}

double TorsionDegrees(const Atom* a, const Atom* b, const Atom* c, const Atom* d) {
  return DihedralAngleDegrees(a->coord, b->coord, c->coord, d->coord);
}

// N, CA and C are what a residue needs for its own angles, phi and psi. O is tested apart, since
// only the C-O values need it.
bool Complete(const Residue* r) { return r->n != nullptr && r->ca != nullptr && r->c != nullptr; }

// One row's values; angles in degrees, the undefined ones 999.9, missing
// lengths 0.0.
struct Row {
  // The defaults let MeasureRow return early at any stage and still hand back a printable row.
  double phi = kUndefined, psi = kUndefined, omega = kUndefined;
  double nCaC = kUndefined, nCa = 0.0, caCN = kUndefined, caC = 0.0, cNCa = kUndefined, cN = 0.0,
         caCO = kUndefined, cO = 0.0, oCN = kUndefined, caCaCa = kUndefined, caCa = 0.0,
         chi = kUndefined;
};

// Needs a residue that passed Complete.
void ResidueGeometry(const Residue* r, Row* row) {
  row->nCaC = AngleAt(r->n, r->ca, r->c);
  row->nCa = Distance(r->n, r->ca);
  row->caC = Distance(r->ca, r->c);
  if (r->o != nullptr) {
    row->cO = Distance(r->c, r->o);
    row->caCO = AngleAt(r->ca, r->c, r->o);
  }
}

// Residue i's row: torsions and, with geometry, angles and lengths.
Row MeasureRow(Chain* chain, unsigned i, unsigned n, bool geometry) {
  Row row;
  const Residue* r = chain->GetResidue(i);
  const bool complete = Complete(r);
  if (geometry && complete) ResidueGeometry(r, &row);
  if (i > 0 && complete) {
    const Residue* before = chain->GetResidue(i - 1);
    // Numbers may differ by at most 1, and a difference of 0 admits neighbours told apart by
    // insertion code alone. Going from 41 to 43 gives 2, so phi stays undefined across the gap.
    if (before->c != nullptr && std::abs(before->c->resSeq - r->n->resSeq) <= 1) {
      row.phi = TorsionDegrees(before->c, r->n, r->ca, r->c);
    }
  }
  // Writing i + 1 < n rather than i < n - 1 avoids unsigned wraparound when n is 0.
  const Residue* after = i + 1 < n ? chain->GetResidue(i + 1) : nullptr;
  if (after == nullptr || after->n == nullptr ||
      std::abs(after->n->resSeq - r->firstAtom->resSeq) > 1) {
    // Without an adjoining next residue, everything that reaches forward keeps its default, while
    // phi and the residue's own geometry are kept.
    return row;
  }
  if (complete) {
    row.psi = TorsionDegrees(r->n, r->ca, r->c, after->n);
    if (geometry) {
      row.caCN = AngleAt(r->ca, r->c, after->n);
      if (r->o != nullptr) row.oCN = AngleAt(r->o, r->c, after->n);
      row.cN = Distance(r->c, after->n);
    }
  }
  // Omega does not use this residue's N, so it is tested on its own atoms rather than on Complete.
  if (r->ca == nullptr || r->c == nullptr || after->ca == nullptr) return row;
  // Omega is that of the bond to the next residue, so a cis flag appears on the row before that
  // bond.
  row.omega = TorsionDegrees(r->ca, r->c, after->n, after->ca);
  if (!geometry) return row;
  row.cNCa = AngleAt(r->c, after->n, after->ca);
  row.caCa = Distance(r->ca, after->ca);
  const Residue* before = i > 0 ? chain->GetResidue(i - 1) : nullptr;
  if (before == nullptr || before->ca == nullptr) return row;
  row.caCaCa = AngleAt(before->ca, r->ca, after->ca);
  // chi is the torsion of four consecutive CA atoms, i - 1 to i + 2, so the first residue and the
  // last two never have one.
  if (i + 2 < n && chain->GetResidue(i + 2)->ca != nullptr) {
    row.chi = TorsionDegrees(before->ca, r->ca, after->ca, chain->GetResidue(i + 2)->ca);
  }
  return row;
}

void PrintHeader(char chainId, bool geometry) {
  // 51 is the width of a row's fixed part, from residue name to energy.
  const std::string dashes = std::string(51, '-') + (geometry ? std::string(105, '-') : "");
  std::printf("%s\n", dashes.c_str());
  std::printf("Chain %c       PHI      PSI     OMEGA    Energy    %s\n", chainId,
              geometry ? "    N-CA-C   N-CA    CA-C-N   CA-C    C-N-CA   C-N     CA-C-O   C-O     "
                         "O-C-N    CA-CA-CA CA-CA    CHI   "
                       : "");
  std::printf("%s\n", dashes.c_str());
}

void PrintFlag(bool set, char m, const char* label) {
  if (set) {
    std::printf("   %c%c %s %c%c", m, m, label, m, m);
  } else {
    // Pads to the width of a set flag, 9 characters plus the label (13 for "Pair"), so later flags
    // stay in their columns.
    std::printf("%*s", static_cast<int>(9 + std::strlen(label)), "");
  }
}

}  // namespace

// Residue records and secondary structure are assigned before the loop, because each row reads
// atom pointers and ssCode from them. Every row's energy enters the sum, end residues included.
int BackboneGeometryReport(Chain* chain, int showFlags, int showGeometry) {
  const unsigned n = chain->ResidueCount(false);
  chain->AssignResidues(true, true);
  AssignSecondaryStructure(chain, kSsHBondFull | kSsThreeState, 0);
  ChainStats& totals = ChainTotals(*chain);
  double sum = 0.0;
  int count = 0;
  for (unsigned i = 0; i < n; ++i) {
    const Residue* r = chain->GetResidue(i);
    // Ends are told apart from inner residues by the marker; a chain of one residue gets '+'.
    const char marker = i == 0 ? '+' : (i == n - 1 ? '-' : '*');
    const int preProline = i + 1 < n && chain->GetResidue(i + 1)->residueType == kProline ? 1 : 0;
    const Row row = MeasureRow(chain, i, n, showGeometry != 0);
    // Printed from inside the loop, so a chain without residues gets no header.
    if (i == 0) PrintHeader(chain->chainID, showGeometry != 0);
    const Atom* first = r->firstAtom;
    // The row is in degrees for printing, while the energy and rare-bin calls take radians.
    const double phi = row.phi * kDegreesToRadians, psi = row.psi * kDegreesToRadians;
    const double energy = TorsionEnergy(first->residueType, phi, psi, r->ssCode, preProline);
    sum += energy;
    std::printf("%3s %4d%c %c %8.3f %8.3f %8.3f %12g", first->resName, first->resSeq, first->iCode,
                r->ssCode, row.phi, row.psi, row.omega, energy);
    if (showGeometry) {
      std::printf(
          "   %8.3f %6.3f  %8.3f %6.3f  %8.3f %6.3f  %8.3f %6.3f  %8.3f  %8.3f %6.3f  %8.3f",
          row.nCaC, row.nCa, row.caCN, row.caC, row.cNCa, row.cN, row.caCO, row.cO, row.oCN,
          row.caCaCa, row.caCa, row.chi);
    }
    if (showFlags) {
      const bool rarePair =
          IsRareTorsionBinSS(first->residueType, phi, psi, r->ssCode, preProline) != 0;
      PrintFlag(rarePair, marker, "Pair");
      PrintFlag(IsRarePhi(first->residueType, phi, r->ssCode, preProline) != 0, marker, "Phi");
      PrintFlag(IsRarePsi(first->residueType, psi, r->ssCode, preProline) != 0, marker, "Psi");
      // An omega of -12 is flagged, 178 is not, and neither is the undefined 999.9.
      PrintFlag(std::fabs(row.omega) < 90.0, marker, "Cis");
      // End residues can show the flag but are not counted. The count advances only while flags
      // are printed.
      if (rarePair && marker == '*') ++count;
    }
    std::printf("\n");
  }
  totals.TE = sum;
  return count;
}

int PdbBackboneGeometryReport(PDB* pdb, int showFlags, int showGeometry) {
  int count = 0;
  double sum = 0.0;
  for (Chain* chain = pdb->firstChain; chain != nullptr; chain = chain->next) {
    count += BackboneGeometryReport(chain, showFlags, showGeometry);
    // Reads the TE that the call above has just stored, so the report must run first.
    sum += chain->stats ? chain->stats->TE : 0.0;
  }
  PdbTotals(*pdb).TE = sum;
  return count;
}

}  // namespace pelorvaine

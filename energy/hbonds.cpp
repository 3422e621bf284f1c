// Backbone hydrogen bonds: candidate search over a grid of N and O atoms,
// the three energies, and their sums by sequence separation.
#include "energy/hbonds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "energy/hbond_tables.h"
#include "pdb/chain.h"
#include "pdb/grid.h"
#include "support/geometry.h"
#include "support/logger.h"
#include "support/placement.h"

namespace pelorvaine {

namespace {

// Finds backbone N-H...O=C bonds by putting N and O atoms in one grid, testing each O against the
// N atoms of its own and adjacent cells, and appending a record to the chain for each pair that
// passes the electrostatic test. Amide hydrogens must exist before the scan, as a donor without
// one is refused. The potential and table energies are added to finished records by separate
// calls, and the Store functions only sum what the records already hold. The weak-bond choice is
// process-wide state, set by each real build and read whenever a record is made.
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2.0;
// Equals the 9.0 A search cut-off, so a partner in range is at most one cell away on each axis. A
// larger cut-off needs larger cells, or the neighbour scan loses pairs.
constexpr double kSearchCell = 9.0;
constexpr double kCoulombFactor = 27.888;  // 0.084 * 332
constexpr double kBondEnergy = -0.5;
constexpr double kWeakestEnergy = -0.05;
constexpr double kClosestAtoms = 0.5;
// With kAttraction this puts the minimum of the 8-6 term at 3.0 A: 55112.4 / 3^8 - 8164.8 / 3^6 =
// 8.4 - 11.2 = -2.8.
constexpr double kRepulsion = 55112.4;
constexpr double kAttraction = 8164.8;
constexpr double kTheta0 = 1.9198621771937625;  // 110 degrees
const double kCosTheta0Squared = std::cos(kTheta0) * std::cos(kTheta0);
// Scales the second branch of AcceptorFactor to 0.9 at 90 degrees, where the first branch ends, so
// the factor has no jump there.
const double kK1 = 0.9 / std::pow(std::cos(kTheta0), 6);
constexpr double kShortNormal = 1e-6;
constexpr double kPotentialBond = -0.01;
constexpr double kNonZeroFactor = 1e-6;
// Residue flag bits of a strand or bridge residue (sheet sums).
constexpr uint32_t kSheetResidueBits = 0x107000;

// Process-wide state of this module.
struct HBondState {
  // Non-zero makes MakeBackboneHBond refuse candidates that are not below -0.5.
  int strongOnly = 1;
};
HBondState state;

double DistanceBetween(const double a[3], const double b[3]) {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = a[k] - b[k];
    d2 += d * d;
  }
  return std::sqrt(d2);
}

void Difference(const double a[3], const double b[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

double AngleAt(const double vertex[3], const double a[3], const double b[3]) {
  double u[3], v[3];
  Difference(a, vertex, u);
  Difference(b, vertex, v);
  return AngleBetween(u, v);
}

// Reads the atom pointers and hydrogen position, so InitHBondRecord has to come first. The table
// and potential energies take their angles from here.
void FillGeometry(HBondRecord* record) {
  const double* o = record->acceptor->coord;
  const double* h = record->hydrogen;
  record->angleCOH = AngleAt(o, record->acceptorC->coord, h);
  record->dihedralCACOH = DihedralAngle(record->acceptorCA->coord, record->acceptorC->coord, o, h);
  record->angleNHO = AngleAt(h, record->donor->coord, o);
}

// An O without a residue gets both warnings, since neither its C nor its CA can be reached.
void ReportMissingAcceptorAtoms(const Atom* o, const Residue* residue) {
  if (residue == nullptr || residue->c == nullptr)
    WarnMsg(2, "Missing C  %4d%c", o->resSeq, o->iCode);
  if (residue == nullptr || residue->ca == nullptr)
    WarnMsg(2, "Missing CA %4d%c", o->resSeq, o->iCode);
}

// Compares positions in the chain, not residue numbers; an atom without a residue counts as not
// apart.
bool ApartAlongChain(const Atom* o, const Atom* n) {
  if (o->residue == nullptr || n->residue == nullptr) return false;
  return std::abs(static_cast<int>(o->residue->index) - static_cast<int>(n->residue->index)) >= 2;
}

// The candidate test of the grid scan; appends accepted bonds.
void ExamineCandidate(Chain* chain, Atom* o, Atom* n) {
  // Proline's ring nitrogen carries no amide hydrogen and cannot donate.
  if (n->residueType == kProline) return;
  // Residues numbered with insertion codes share a number but are not
  // neighbours: only residues close both by number and along the chain
  // are skipped.
  if (std::abs(o->resSeq - n->resSeq) < 2 && !ApartAlongChain(o, n)) return;
  double d[3];
  Difference(n->coord, o->coord, d);
  const double d2 = Dot3(d, d);
  // Tested on the square, so the root is taken only for pairs in range; exactly 9.0 A still
  // passes.
  if (d2 > kHBondSearchCutOff2) return;
  HBondRecord* record = MakeBackboneHBond(n, o, std::sqrt(d2));
  if (record == nullptr) return;
  // Signed, acceptor number minus donor number: O of residue 10 with N of residue 14 gives -4.
  record->separation = o->resSeq - n->resSeq;
  chain->AppendHBond(record);
}

void ScanNeighbourCells(Chain* chain, const AtomGrid& grid, Atom* o, unsigned i, unsigned j,
                        unsigned k) {
  // Upper bounds are clamped to the last cell, and the loops below start at 0 instead of i - 1
  // when i is 0, because unsigned indices would wrap.
  const unsigned iEnd = std::min(i + 1, grid.nx - 1), jEnd = std::min(j + 1, grid.ny - 1),
                 kEnd = std::min(k + 1, grid.nz - 1);
  for (unsigned a = i > 0 ? i - 1 : 0; a <= iEnd; ++a)
    for (unsigned b = j > 0 ? j - 1 : 0; b <= jEnd; ++b)
      for (unsigned c = k > 0 ? k - 1 : 0; c <= kEnd; ++c)
        for (Atom* n = grid.AtomAt(a, b, c); n != nullptr; n = NextAtomInCell(n))
          if (HasAllFlags(n->flags, kMaskN)) ExamineCandidate(chain, o, n);
}

struct TermSums {
  double total = 0.0, sheet = 0.0, longRange = 0.0;
};

// One bit is enough: either bridge kind, kStrand or kStrandMark. Sheet sums therefore depend on
// secondary structure flags being set beforehand.
bool SheetResidue(const Atom* atom) {
  return atom->residue != nullptr && (atom->residue->flags & kSheetResidueBits) != 0;
}

// The member pointer selects which energy is summed, so the three Store functions share one set of
// rules. Records with bestForDonor cleared are skipped. The sheet sum is a subset of the total and
// overlaps the range sums.
TermSums SumKeptRecords(const Chain* chain, int minSeparation, double HBondRecord::*value) {
  TermSums sums;
  for (const HBondRecord* r = chain->hbondHead; r != nullptr; r = r->next) {
    if (r->bestForDonor == 0) continue;
    const double x = r->*value;
    sums.total += x;
    if (SheetResidue(r->donor) && SheetResidue(r->acceptor)) sums.sheet += x;
    if (r->separation >= minSeparation) sums.longRange += x;
  }
  return sums;
}

// Short range is taken as the remainder, so short and long range add up to the total.
void StoreTerms(Chain* chain, int minSeparation, double HBondRecord::*value,
                double ChainStats::*total, double ChainStats::*sheet, double ChainStats::*shortRange,
                double ChainStats::*longRange) {
  const TermSums sums = SumKeptRecords(chain, minSeparation, value);
  ChainStats& stats = ChainTotals(*chain);
  stats.*total = sums.total;
  stats.*sheet = sums.sheet;
  stats.*longRange = sums.longRange;
  stats.*shortRange = sums.total - sums.longRange;
}

// Table entry of an angle; 0.0 outside the 72 bins.
double AngleEntry(const double (&table)[kHBondAngleBins][kHBondClasses], double angle, int cls) {
  // Shifts the range to start at 0 and cuts to 5 degree bins: 147 degrees gives 327 / 5 = 65.4,
  // row 65.
  const double bin = std::trunc((angle + kPi) * kHBondAngleBinsPerRadian);
  // Written as a negation so that NaN also fails the test and never reaches the cast to an index.
  if (!(bin >= 0.0 && bin < kHBondAngleBins)) return 0.0;
  return table[static_cast<unsigned>(bin)][cls];
}

// Acceptor-side factor of the 8-6 potential from the in-plane deviation psi
// and the out-of-plane angle omega.
double AcceptorFactor(double psi, double omega) {
  // Without the cos(omega) part this is 0.9 at psi 0, 1.0 at 45 degrees and 0.9 again at 90.
  if (psi >= 0.0 && psi < kHalfPi) return std::cos(omega) * (0.9 + 0.1 * std::sin(2.0 * psi));
  if (psi >= kHalfPi && psi < kTheta0) {
    const double c = std::cos(psi);
    // Falls smoothly from 0.9 at 90 degrees to 0 at 110; at 100 degrees it is about 0.37 before
    // cos(omega).
    return std::cos(omega) * kK1 * std::pow(kCosTheta0Squared - c * c, 3);
  }
  return 0.0;
}

}  // namespace

unsigned BuildBackboneHBonds(Chain* chain, int keepWeak) {
  if ((chain->cacheFlags & kCacheHBonds) != 0) return chain->hbondCount;
  // Must precede the scan, which reads it through MakeBackboneHBond. It stays in force for later
  // direct calls too.
  state.strongOnly = keepWeak != 0 ? 0 : 1;
  chain->ComputeAmideHydrogens();
  chain->ClearHBonds();
  AtomGrid grid;
  // Both atom kinds share the cells, which is why the scans check the flags of each atom they
  // meet.
  const AtomFlags masks[2] = {kMaskN, kMaskO};
  unsigned nx = 0, ny = 0, nz = 0;
  grid.Build(chain, kSearchCell, 2, masks, nx, ny, nz);
  // Counting down with the decrement inside the test ends correctly at 0 for unsigned indices, and
  // an empty grid runs no step. The direction also fixes the order in which records are appended.
  for (unsigned i = nx; i-- > 0;)
    for (unsigned j = ny; j-- > 0;)
      for (unsigned k = nz; k-- > 0;)
        for (Atom* o = grid.AtomAt(i, j, k); o != nullptr; o = NextAtomInCell(o))
          if (HasAllFlags(o->flags, kMaskO)) ScanNeighbourCells(chain, grid, o, i, j, k);
  grid.Clear();
  // Set even when no bond was found, so an empty result is cached as well.
  chain->cacheFlags |= kCacheHBonds;
  return chain->hbondCount;
}

// The record is allocated here, deleted again if its energy is refused, and otherwise handed to
// the caller. Missing acceptor atoms are reported; a donor without an amide hydrogen is passed
// over silently.
HBondRecord* MakeBackboneHBond(Atom* donorN, Atom* acceptorO, double distanceNO) {
  Residue* acceptorResidue = acceptorO->residue;
  if (acceptorResidue == nullptr || acceptorResidue->c == nullptr ||
      acceptorResidue->ca == nullptr) {
    ReportMissingAcceptorAtoms(acceptorO, acceptorResidue);
    return nullptr;
  }
  Residue* donorResidue = donorN->residue;
  if (donorResidue == nullptr || donorResidue->hasAmideH == 0) return nullptr;
  auto* record = new HBondRecord;
  InitHBondRecord(record, acceptorResidue->ca, acceptorResidue->c, acceptorO, donorResidue->amideH,
                  donorN);
  record->distanceNO = distanceNO;
  const double e = HBondElectrostaticEnergy(record);
  // The general energy starts as the electrostatic one and keeps that value until HBondTableEnergy
  // replaces it.
  record->energyElectrostatic = record->energy = e;
  record->distanceHO = DistanceBetween(acceptorO->coord, record->hydrogen);
  record->isElectrostaticBond = e < kBondEnergy ? 1 : 0;
  // An energy of -0.3 survives only while weak bonds are kept; -0.02 is refused in either mode.
  // The exact comparison works because the contact value is returned as that same constant.
  if ((state.strongOnly != 0 && record->isElectrostaticBond == 0) || e > kWeakestEnergy ||
      e == kHBondContactEnergy) {
    delete record;
    return nullptr;
  }
  // Every new record starts as best for both sides; the stored sums leave out those whose donor
  // mark is later cleared.
  record->bestForDonor = record->bestForAcceptor = 1;
  FillGeometry(record);
  return record;
}

// For a straight C=O...H-N with rON 2.9, rOH 1.9, rCH 3.13 and rCN 4.13 A the bracket is about
// -0.104, giving about -2.9.
double HBondElectrostaticEnergy(const HBondRecord* record) {
  const double* o = record->acceptor->coord;
  const double* c = record->acceptorC->coord;
  const double* n = record->donor->coord;
  const double* h = record->hydrogen;
  const double rOH = DistanceBetween(h, o), rCH = DistanceBetween(h, c),
               rCN = DistanceBetween(n, c), rON = DistanceBetween(n, o);
  // Also keeps the reciprocals below finite.
  if (rOH < kClosestAtoms || rCH < kClosestAtoms || rCN < kClosestAtoms || rON < kClosestAtoms)
    return kHBondContactEnergy;
  const double e = kCoulombFactor * (1.0 / rON + 1.0 / rCH - 1.0 / rOH - 1.0 / rCN);
  if (e <= kHBondContactEnergy) {
    WarnMsg(2, "Contact between residues %4d%c - %4d%c", record->acceptor->resSeq,
            record->acceptor->iCode, record->donor->resSeq, record->donor->iCode);
    return kHBondContactEnergy;
  }
  return e;
}

// Needs distanceNO and angleNHO already filled. H is projected onto the CA-C-O plane; the
// projection gives the in-plane deviation, and the angle between H and its projection, seen from
// O, the out-of-plane one.
double HBondPotentialEnergy(HBondRecord* record) {
  const double d = record->distanceNO;
  record->radialTerm = kRepulsion / std::pow(d, 8) - kAttraction / std::pow(d, 6);
  const double* o = record->acceptor->coord;
  const double* c = record->acceptorC->coord;
  const double* h = record->hydrogen;
  double oc[3], cac[3], normal[3];
  Difference(o, c, oc);
  Difference(record->acceptorCA->coord, c, cac);
  Cross3(oc, cac, normal);
  const double length = std::sqrt(Dot3(normal, normal));
  // A near-zero normal means CA, C and O are almost in line; dividing by its length would blow up
  // rounding noise.
  if (length > kShortNormal)
    for (double& v : normal) v /= length;
  double p[3], t = 0.0;
  // The line through H runs along the plane normal, so p is the foot of the perpendicular from H.
  if (LinePlaneIntersection(h, normal, c, normal, p, &t) != 0) {
    double po[3], co[3], ho[3];
    Difference(p, o, po);
    Difference(c, o, co);
    Difference(h, o, ho);
    // 0 when the projected H lies straight on from C through O.
    record->inPlaneDeviation = std::fabs(kPi - AngleBetween(po, co));
    record->outOfPlaneAngle = AngleBetween(ho, po);
    record->angularTerm = AcceptorFactor(record->inPlaneDeviation, record->outOfPlaneAngle);
  } else {
    // CA, C and O collinear: no peptide plane, so no acceptor-side factor.
    record->inPlaneDeviation = record->outOfPlaneAngle = kUndefinedAngle;
    record->angularTerm = 0.0;
  }
  const double nho = record->angleNHO;
  // cos squared gives 1 at 180 degrees, 0.75 at 150 and 0.25 at 120; at 90 or less the factor is
  // 0.
  record->donorAngleTerm = nho > kHalfPi && nho != kUndefinedAngle ? std::cos(nho) * std::cos(nho)
                                                                    : 0.0;
  record->energyPotential = record->radialTerm * record->angularTerm * record->donorAngleTerm;
  if (record->energyPotential < kPotentialBond && std::fabs(record->angularTerm) > kNonZeroFactor &&
      std::fabs(record->donorAngleTerm) > kNonZeroFactor) {
    record->isPotentialBond = 1;
  }
  return record->energyPotential;
}

// Mixed pairs such as 'H' with 'E' fall into class 2. The four table entries are added, each from
// its own coordinate.
void HBondTableEnergy(HBondRecord* record, char donorClass, char acceptorClass) {
  int cls = 2;
  if (donorClass == 'H' && acceptorClass == 'H') cls = 1;
  if (donorClass == 'E' && acceptorClass == 'E') cls = 0;
  const HBondTables& tables = HBondPotentialTables();
  // 1.93 A * 20 = 38.6 gives row 38; from 4.5 A on the distance adds nothing.
  const double bin = std::trunc(record->distanceHO * kHBondDistanceBinsPerA);
  double e = bin >= 0.0 && bin < kHBondDistanceBins ? tables.distance[static_cast<unsigned>(bin)][cls]
                                                     : 0.0;
  e += AngleEntry(tables.angleNHO, record->angleNHO, cls);
  e += AngleEntry(tables.angleCOH, record->angleCOH, cls);
  e += AngleEntry(tables.dihedralCACOH, record->dihedralCACOH, cls);
  // Overwrites the electrostatic value in energy, so SumHBondEnergies adds table energies from
  // then on; energyElectrostatic keeps the old one.
  record->energyTable = record->energy = e;
}

// Unlike the Store functions, this counts records whatever their bestForDonor mark, and builds
// them if needed.
void SumHBondEnergies(Chain* chain, double* total, double* longRange, int minSeparation,
                      int keepWeak) {
  *total = *longRange = 0.0;
  BuildBackboneHBonds(chain, keepWeak);
  for (const HBondRecord* r = chain->hbondHead; r != nullptr; r = r->next) {
    *total += r->energy;
    if (r->separation >= minSeparation) *longRange += r->energy;
  }
}

// HBondPotentialEnergy has to have run on the records first; nothing is computed here.
void StoreHBondPotentialTerms(Chain* chain, int minSeparation) {
  StoreTerms(chain, minSeparation, &HBondRecord::energyPotential, &ChainStats::HG,
             &ChainStats::HGE, &ChainStats::HGS, &ChainStats::HGL);
}

// Needs no scoring pass, as MakeBackboneHBond fills this energy.
void StoreHBondElectrostaticTerms(Chain* chain, int minSeparation) {
  StoreTerms(chain, minSeparation, &HBondRecord::energyElectrostatic, &ChainStats::HD,
             &ChainStats::HDE, &ChainStats::HDS, &ChainStats::HDL);
}

// Sums what HBondTableEnergy left in each record, so that must run first.
void StoreHBondTableTerms(Chain* chain, int minSeparation) {
  StoreTerms(chain, minSeparation, &HBondRecord::energyTable, &ChainStats::HO, &ChainStats::HOE,
             &ChainStats::HOS, &ChainStats::HOL);
}

// Leaves existing records alone, and the next build that is not answered from the cache replaces
// the choice.
void KeepWeakHBonds(int keep) { state.strongOnly = keep != 0 ? 0 : 1; }

int StrongHBondsOnly() { return state.strongOnly; }

}  // namespace pelorvaine

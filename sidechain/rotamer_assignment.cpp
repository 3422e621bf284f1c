// Rotamer assignment from measured side chains and the chain's rotamer
// probability energy.
#include "sidechain/rotamer_assignment.h"

#include "energy/data_files.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "support/geometry.h"
#include "support/placement.h"

namespace pelorvaine {

namespace {

// Turns side-chain atom positions into torsions, torsions into small bin numbers, and the bins
// into the number of a library record. AssignChainRotamers prepares residues, phi and psi, then
// AssignResidueRotamer handles each residue through FindBackbone, MeasureChis and IdentifyRotamer.
// CB, the residue and the record last looked at pass through the shared sideChainPlacement, so
// these steps must run in that order for one residue at a time. ChainRotamerEnergy depends on the
// record numbers an earlier assignment stored.
constexpr ResidueType kAsparagine = 11;
constexpr ResidueType kGlutamine = 13;
constexpr ResidueType kLysine = 8;
constexpr ResidueType kArginine = 14;
constexpr double kPi = 3.14159265358979323846;
// Replacement torsions for residues without a usable phi or psi. They fall mid-cell in AngleCell:
// (-60 + 185) / 10 = 12.5 gives cell 12, and +60 gives cell 24.
constexpr double kDefaultPhi = -1.0471975511965976;  // -60 degrees
constexpr double kDefaultPsi = 1.0471975511965976;   // +60 degrees

// A bin rule in degrees: the bin below the first bound, then each interval
// [previous bound, upper) with its bin, then the bin from the last bound on.
struct BinRule {
  double firstBound;
  int below;
  // Entries of upper and bins in use; the bounds must ascend, since BinBy stops at the first one
  // above the angle.
  int intervals;
  double upper[6];
  int bins[6];
  int above;
};

// Bin 2 wraps round 180: -170 and 170 both give 2, while 60 gives 1 and -60 gives 3.
constexpr BinRule kThreeFold = {-120, 2, 2, {0, 120}, {3, 1}, 2};
// Repeats every 180 degrees, so swapping the two carboxyl oxygens keeps the bin: 60 and -120 both
// give 1.
constexpr BinRule kCarboxyl = {-150, 2, 5, {-90, -30, 30, 90, 150}, {1, 3, 2, 1, 3}, 2};
constexpr BinRule kRing = {-135, 2, 3, {-45, 45, 135}, {1, 2, 1}, 2};
constexpr BinRule kIndole = {-60, 1, 1, {60}, {2}, 3};
constexpr BinRule kProlineRule = {-90, 0, 2, {0, 90}, {2, 1}, 0};
constexpr BinRule kAsnAfter1 = {-150, 6, 5, {-90, -30, 30, 90, 150}, {1, 2, 3, 4, 5}, 6};
constexpr BinRule kAsnAfter2 = {-90, 1, 4, {-45, 0, 45, 90}, {2, 3, 4, 5}, 6};
constexpr BinRule kAsnOther = {-105, 1, 4, {-45, 15, 60, 120}, {2, 3, 4, 5}, 6};
constexpr BinRule kGlnAfter2 = {-135, 1, 3, {-45, 45, 135}, {2, 3, 4}, 1};
constexpr BinRule kGlnOther = {-90, 1, 2, {0, 90}, {2, 3}, 4};

// Bounds are compared in radians, each an exact multiple of 15 degrees.
int BinBy(const BinRule& rule, double angle) {
  if (angle < rule.firstBound * kDegreesToRadians) return rule.below;
  for (int k = 0; k < rule.intervals; ++k) {
    if (angle < rule.upper[k] * kDegreesToRadians) return rule.bins[k];
  }
  // A NaN angle fails every comparison and also ends here.
  return rule.above;
}

// Side-chain atoms beyond CB whose dihedrals give chi1..chi4: chi k is the
// dihedral of the atoms k-1 .. k+2 of N, CA, CB, atoms[0], atoms[1], ...
struct ChiAtoms {
  int chis;
  const char* atoms[4];
};

// Indexed by type number, so the rows must keep the ResidueType order. For PHE, chi1 uses N, CA,
// CB, CG and chi2 uses CA, CB, CG, CD1.
constexpr ChiAtoms kChiAtoms[kAminoAcidCount] = {
    {0, {}},                                // GLY
    {1, {" SG "}},                          // CYS
    {2, {" CG ", " OD1"}},                  // ASP
    {3, {" CG ", " CD ", " OE1"}},          // GLU
    {2, {" CG ", " CD1"}},                  // PHE
    {0, {}},                                // ALA
    {2, {" CG ", " ND1"}},                  // HIS
    {2, {" CG1", " CD1"}},                  // ILE
    {4, {" CG ", " CD ", " CE ", " NZ "}},  // LYS
    {2, {" CG ", " CD1"}},                  // LEU
    {3, {" CG ", " SD ", " CE "}},          // MET
    {2, {" CG ", " OD1"}},                  // ASN
    {2, {" CG ", " CD "}},                  // PRO
    {3, {" CG ", " CD ", " OE1"}},          // GLN
    {4, {" CG ", " CD ", " NE ", " CZ "}},  // ARG
    {1, {" OG "}},                          // SER
    {1, {" OG1"}},                          // THR
    {1, {" CG1"}},                          // VAL
    {2, {" CG ", " CD1"}},                  // TRP
    {2, {" CG ", " CD1"}},                  // TYR
};

// The rule of a chi after chi1 (chi1 is three-fold except for PRO).
const BinRule* LaterRule(ResidueType type, int chiNumber, int16_t earlierBin) {
  switch (type) {
    case 2:
      return &kCarboxyl;
    case 3:
      return chiNumber == 3 ? &kCarboxyl : &kThreeFold;
    case 4:
    case 19:
      return &kRing;
    case 18:
      return &kIndole;
    case kAsparagine:
      // The bounds shift with r1: a chi2 of 20 degrees is bin 3 after r1 = 1 but bin 4 after r1 =
      // 2.
      return earlierBin == 1 ? &kAsnAfter1 : earlierBin == 2 ? &kAsnAfter2 : &kAsnOther;
    case kGlutamine:
      if (chiNumber < 3) return &kThreeFold;
      return earlierBin == 2 ? &kGlnAfter2 : &kGlnOther;
    default:
      return &kThreeFold;
  }
}

// N and CA are looked up once and kept in the residue; CB is searched for anew on each call that
// gets that far.
bool FindBackbone(Residue* residue) {
  Atom* first = residue->firstAtom;
  Atom* last = residue->lastAtom;
  if (residue->n == nullptr) residue->n = FirstWithMask(first, last, kMaskN);
  if (residue->n == nullptr) return false;
  if (residue->ca == nullptr) residue->ca = FirstWithMask(first, last, kMaskCA);
  if (residue->ca == nullptr) return false;
  sideChainPlacement.cbAtom = FirstWithMask(first, last, kMaskCB);
  return sideChainPlacement.cbAtom != nullptr;
}

// Chis a type lacks stay 0, and SameBins compares all four, so a CYS record matches only with r2,
// r3 and r4 at 0.
struct Bins {
  int16_t r[4] = {0, 0, 0, 0};
};

// Measures the chis into the residue and their bins; false (nothing
// stored) when an atom is missing.
bool MeasureChis(Residue* residue, Bins* bins) {
  const ResidueType type = residue->residueType;
  const ChiAtoms& spec = kChiAtoms[type];
  const Atom* atoms[7] = {residue->n, residue->ca, sideChainPlacement.cbAtom};
  // All atoms are found before anything is measured, so a missing one leaves the residue's old
  // chis in place.
  for (int k = 0; k < spec.chis; ++k) {
    const AtomFlags mask = AtomNameFlags(spec.atoms[k]);
    atoms[3 + k] = FirstWithMask(residue->firstAtom, residue->lastAtom, mask);
    if (atoms[3 + k] == nullptr) return false;
  }
  double chi[4] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < spec.chis; ++k) {
    chi[k] = DihedralAngle(atoms[k]->coord, atoms[k + 1]->coord, atoms[k + 2]->coord,
                           atoms[k + 3]->coord);
    // Bins fill in chi order, so r2 is ready when GLN chi3 needs it; for earlier chis the value is
    // passed but not used.
    const int16_t earlier = type == kGlutamine ? bins->r[1] : bins->r[0];
    bins->r[k] = static_cast<int16_t>(RotamerBinOfChi(type, chi[k], k + 1, earlier));
  }
  residue->chi1 = chi[0];
  residue->chi2 = chi[1];
  residue->chi3 = chi[2];
  residue->chi4 = chi[3];
  return true;
}

bool SameBins(const RotamerRecord& r, const Bins& bins) {
  return r.r1 == bins.r[0] && r.r2 == bins.r[1] && r.r3 == bins.r[2] && r.r4 == bins.r[3];
}

int IdentifyRotamer(Residue* residue, bool bbdep, const Bins& bins) {
  const ResidueType type = residue->residueType;
  const unsigned first =
      bbdep ? BbdepFirstRotamer(type, residue->phi, residue->psi) : BbindFirstRotamer(type);
  const unsigned last =
      bbdep ? BbdepLastRotamer(type, residue->phi, residue->psi) : BbindLastRotamer(type);
  // Marks an empty category. Without this test the loop below could run for ever, as no unsigned i
  // exceeds 0xFFFFFFFF.
  if (last == 0xFFFFFFFFu) return 1;
  for (unsigned i = first; i <= last; ++i) {
    RotamerRecord* record = LibraryRotamer(i, bbdep);
    sideChainPlacement.rotamer = record;
    if (record != nullptr && SameBins(*record, bins)) {
      residue->rotamerNumber = static_cast<int32_t>(i);
      residue->rotamerBbdep = bbdep;
      return 2;
    }
  }
  return 1;
}

// False for NaN too, so a torsion that is not a number also gets the default.
bool InsideHalfTurn(double angle) { return angle >= -kPi && angle <= kPi; }

}  // namespace

int RotamerBinOfChi(ResidueType type, double angle, int chiNumber, int16_t earlierBin) {
  if (type == kArginine || type == kLysine) return BinBy(kThreeFold, angle);
  if (type < 0 || type >= kAminoAcidCount || chiNumber < 1 || chiNumber > kChiAtoms[type].chis) {
    return 0;
  }
  if (type == kProline) return chiNumber == 1 ? BinBy(kProlineRule, angle) : 1;
  if (chiNumber == 1) return BinBy(kThreeFold, angle);
  return BinBy(*LaterRule(type, chiNumber, earlierBin), angle);
}

int AssignResidueRotamer(Residue* residue, bool bbdep, bool identify) {
  // Cleared before the early returns, so a residue that fails keeps no number from an earlier run.
  if (identify) residue->rotamerNumber = -1;
  const ResidueType type = residue->residueType;
  if (type == kGlycine || type == kAlanine) return 1;
  if (!FindBackbone(residue)) return 0;
  sideChainPlacement.residue = residue;
  if (type < 0 || type >= kAminoAcidCount) return 0;
  Bins bins;
  if (!MeasureChis(residue, &bins)) return 0;
  if (!identify) return 1;
  return IdentifyRotamer(residue, bbdep, bins);
}

unsigned AssignChainRotamers(Chain* chain, bool identify) {
  if (chain->AssignResidues(true, true) == 0) return 0;
  chain->ComputeTorsions();
  for (Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
    // The first residue has no phi and the last no psi. AngleCell would put a value far above 180
    // degrees in cell 0, so the defaults go in before the search.
    if (!InsideHalfTurn(r->phi)) r->phi = kDefaultPhi;
    if (!InsideHalfTurn(r->psi)) r->psi = kDefaultPsi;
  }
  unsigned matched = 0;
  for (Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
    if (AssignResidueRotamer(r, true, identify) == 2) ++matched;
  }
  return matched;
}

double ChainRotamerEnergy(Chain* chain) {
  double sum = 0.0;
  // Without residue records the sum stays 0 and is still stored as RE.
  if ((chain->cacheFlags & kCacheResidues) != 0) {
    for (Residue* r = chain->firstResidue; r != nullptr; r = r->next) {
      // A number of -1 becomes 4294967295 here, past the end of either table, so an unassigned
      // residue yields null and adds nothing.
      const RotamerRecord* record =
          LibraryRotamer(static_cast<uint32_t>(r->rotamerNumber), r->rotamerBbdep);
      if (record == nullptr) continue;
      r->rotamerEnergy = record->probabilityEnergy;
      sum += record->probabilityEnergy;
    }
  }
  ChainTotals(*chain).RE = sum;
  return sum;
}

}  // namespace pelorvaine

// Backbone torsion statistics and the torsion potential: (phi, psi)
// probabilities by residue and secondary-structure class, an energy
// interpolated over the 10-degree grid, rare-bin tests, and the torsions of
// one residue found by residue number.
#include "energy/torsions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "energy/residue_profile.h"
#include "energy/torsion_tables.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/names.h"
#include "support/geometry.h"

namespace pelorvaine {

// Turns backbone angles in radians into 10-degree bin indices and reads energies, probabilities
// and rarity flags from constant tables. Each lookup first resolves a table slice and checks its
// angles; a class or angle it cannot use gives 0, not an error. The interpolation grids and the
// rare-bin masks are built on first use and shared by later calls, and BuildRareBinMasks can
// refill the masks for another fraction. The ByName functions only resolve the class and pass on
// to their numeric counterparts. Setting this flag to 0 makes TorsionEnergy, and so
// ProfileTorsionEnergy, return the plain bin value; TorsionProbability interpolates regardless.
int interpolateTorsionEnergy = 1;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBinWidth = 0.17453292519943295;  // 10 degrees
constexpr int kSliceBins = kTorsionBins * kTorsionBins;
// Applies only when a rarity test runs before any call of BuildRareBinMasks.
constexpr double kDefaultRareFraction = 0.0005;

// Lower corner of bin k (k = 0..36).
double Node(int k) { return -kPi + k * kBinWidth; }

// trunc((a + pi) / w) for an accepted angle; rounding just below pi cannot
// leave the table.
int Bin(double a) { return std::min(static_cast<int>((a + kPi) / kBinWidth), kTorsionBins - 1); }

// Any other character, lower case included, counts as coil.
int SsClass(char ss) { return ss == 'E' ? 1 : (ss == 'H' ? 2 : 0); }

// Slice of the 21-class tables: class 20 with preProline; -1 for a class
// without a slice.
int TableClass(int residueClass, int preProline) {
  // Tested before the range check, so with preProline set even an invalid residueClass is accepted
  // and ignored.
  if (preProline) return kPreProlineClass;
  return residueClass >= 0 && residueClass < kTorsionResidueClasses ? residueClass : -1;
}

int ClassOfName(const char* residueName, int preProline) {
  // With preProline the name is not looked up; the 0 is a placeholder that TableClass ignores. The
  // result can go through TableClass again unchanged as long as the same preProline goes with it:
  // 20 stays 20, and -1 stays -1.
  return TableClass(preProline ? 0 : ResidueTypeFromName(residueName), preProline);
}

// [-pi, pi) as it is.
bool InHalfOpenRange(double a) { return a >= -kPi && a < kPi; }

// Wrapped once, then [-pi, pi).
bool WrapOnce(double* a) {
  // One turn at most: 190 degrees becomes -170, while 550 becomes 190 and is refused below.
  // Exactly pi is not shifted and is refused too; NaN fails every comparison and ends the same
  // way.
  if (*a < -kPi) {
    *a += 2.0 * kPi;
  } else if (*a > kPi) {
    *a -= 2.0 * kPi;
  }
  return InHalfOpenRange(*a);
}

// [-pi, pi], pi taken as -pi.
bool InClosedRange(double* a) {
  // Written as a negated conjunction so that NaN is refused as well.
  if (!(*a >= -kPi && *a <= kPi)) return false;
  if (*a == kPi) *a -= 2.0 * kPi;
  return true;
}

// Node values of table slices divided by w^2, built once.
struct InterpolationGrid {
  // Dividing by the bin area here lets At use plain products of distances as weights: the four
  // products add up to w^2, so the scaled weights add up to 1.
  InterpolationGrid(const float* flat, int slices) : values(slices * kSliceBins) {
    for (int k = 0; k < slices * kSliceBins; ++k) {
      values[k] = static_cast<double>(flat[k]) / (kBinWidth * kBinWidth);
    }
  }
  // Bilinear interpolation in slice s between the corners of the bin of
  // (phi, psi), node 36 taking the values of node 0.
  double At(int s, double phi, double psi) const {
    // Each corner is weighted by the distances to the opposite corner. With phi 3 degrees above
    // node i and psi exactly on node j, row i gets 0.7 and row i1 gets 0.3. In the last bin i is
    // 35, so Node(36) is pi and i1 wraps to 0, which keeps the surface continuous across the +-180
    // degree seam.
    const int i = Bin(phi), j = Bin(psi);
    const int i1 = (i + 1) % kTorsionBins, j1 = (j + 1) % kTorsionBins;
    const double* f = &values[static_cast<size_t>(s) * kSliceBins];
    const double dPhiLow = phi - Node(i), dPhiHigh = Node(i + 1) - phi;
    const double dPsiLow = psi - Node(j), dPsiHigh = Node(j + 1) - psi;
    return dPsiHigh * dPhiHigh * f[i * kTorsionBins + j] +
           dPsiHigh * dPhiLow * f[i1 * kTorsionBins + j] +
           dPsiLow * dPhiHigh * f[i * kTorsionBins + j1] +
           dPsiLow * dPhiLow * f[i1 * kTorsionBins + j1];
  }
  std::vector<double> values;
};

const InterpolationGrid& ResidueGrid() {
  static const InterpolationGrid grid(&kResidueTorsionTable[0][0][0], kTorsionResidueClasses);
  return grid;
}

const InterpolationGrid& EnergyGrid() {
  // The two leading dimensions are flattened, so callers must index slices as s * kTorsionClasses
  // + c; helix before proline is 2 * 21 + 20 = 62, the last of the 63.
  static const InterpolationGrid grid(&kTorsionEnergyTable[0][0][0][0],
                                      kTorsionSsClasses * kTorsionClasses);
  return grid;
}

// The rare-bin masks and the fraction they were built for.
struct RareBinMasks {
  bool built = false;
  double fraction = 0.0;
  unsigned char residue[kTorsionResidueClasses][kTorsionBins][kTorsionBins];
  unsigned char joint[kTorsionSsClasses][kTorsionClasses][kTorsionBins][kTorsionBins];
  unsigned char phi[kTorsionSsClasses][kTorsionClasses][kTorsionBins];
  unsigned char psi[kTorsionSsClasses][kTorsionClasses][kTorsionBins];
};

RareBinMasks& Masks() {
  static RareBinMasks masks;
  return masks;
}

const RareBinMasks& BuiltMasks() {
  // A fraction set earlier through BuildRareBinMasks stays in force; the default never replaces
  // it.
  if (!Masks().built) BuildRareBinMasks(kDefaultRareFraction);
  return Masks();
}

// MarkRareTorsionBins over a single-precision slice.
void MarkRareBins(const float* values, int count, double p, unsigned char* mask,
                  std::vector<double>& scratch) {
  // The caller's scratch vector is reused from slice to slice, which avoids a new allocation for
  // each conversion to double.
  scratch.assign(values, values + count);
  MarkRareTorsionBins(scratch.data(), count, p, mask);
}

}  // namespace

double TorsionProbability(int residueClass, double phi, double psi) {
  if (residueClass < 0 || residueClass >= kTorsionResidueClasses) return 0.0;
  if (!WrapOnce(&phi) || !WrapOnce(&psi)) return 0.0;
  return ResidueGrid().At(residueClass, phi, psi);
}

double TorsionEnergy(int residueClass, double phi, double psi, char ss, int preProline) {
  const int c = TableClass(residueClass, preProline);
  if (c < 0 || !InClosedRange(&phi) || !InClosedRange(&psi)) return 0.0;
  const int s = SsClass(ss);
  if (!interpolateTorsionEnergy) return kTorsionEnergyTable[s][c][Bin(phi)][Bin(psi)];
  return EnergyGrid().At(s * kTorsionClasses + c, phi, psi);
}

double ProfileTorsionEnergy(int residueClass, unsigned position, double phi, double psi, char ss,
                            int preProline) {
  const double* row = ResidueProbabilities(position);
  // The class before a proline has no per-type slices to weight, so the profile is ignored there.
  if (row == nullptr || preProline) return TorsionEnergy(residueClass, phi, psi, ss, preProline);
  double sum = 0.0;
  for (int t = kTorsionResidueClasses - 1; t >= 0; --t) {
    // The weighted sum is not divided by the row's total, so the result is an average only if the
    // row adds up to 1.
    if (row[t] != 0.0) sum += row[t] * TorsionEnergy(t, phi, psi, ss, 0);
  }
  return sum;
}

double TorsionProbabilitySS(int residueClass, double phi, double psi, char ss, int preProline) {
  const int c = TableClass(residueClass, preProline);
  // No wrapping here, unlike TorsionProbability: 190 degrees, or exactly pi, gives 0.0. The value
  // is that of the bin, without interpolation.
  if (c < 0 || !InHalfOpenRange(phi) || !InHalfOpenRange(psi)) return 0.0;
  return kJointTorsionTable[SsClass(ss)][c][Bin(phi)][Bin(psi)];
}

double PhiProbability(int residueClass, double angle, char ss, int preProline) {
  const int c = TableClass(residueClass, preProline);
  if (c < 0 || !InHalfOpenRange(angle)) return 0.0;
  return kPhiTable[SsClass(ss)][c][Bin(angle)];
}

double PsiProbability(int residueClass, double angle, char ss, int preProline) {
  const int c = TableClass(residueClass, preProline);
  if (c < 0 || !InHalfOpenRange(angle)) return 0.0;
  return kPsiTable[SsClass(ss)][c][Bin(angle)];
}

double TorsionProbabilityByName(const char* residueName, double phi, double psi, char ss,
                                int preProline) {
  return TorsionProbabilitySS(ClassOfName(residueName, preProline), phi, psi, ss, preProline);
}

double PhiProbabilityByName(const char* residueName, double phi, char ss, int preProline) {
  return PhiProbability(ClassOfName(residueName, preProline), phi, ss, preProline);
}

double PsiProbabilityByName(const char* residueName, double psi, char ss, int preProline) {
  return PsiProbability(ClassOfName(residueName, preProline), psi, ss, preProline);
}

int torsionBinsByValueAscending(const TorsionBinEntry* a, const TorsionBinEntry* b) {
  const double d = a->value - b->value;
  if (d < -1e-8) return -1;
  return d > 1e-8 ? 1 : 0;
}

// Marks the lowest bins for as long as their running sum stays within p. For values 0.5, 0.01,
// 0.03, 0.46 and p = 0.05 the sums are 0.01, 0.04 and 0.50, so bins 1 and 2 are marked. Empty bins
// add nothing and are marked for any p of 0 or more. The mask must have room for count bytes.
void MarkRareTorsionBins(const double* values, int count, double p, unsigned char* mask) {
  std::vector<TorsionBinEntry> entries(count);
  for (int k = 0; k < count; ++k) entries[k] = {values[k], k};
  // Stable, so that equal values are taken in bin order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TorsionBinEntry& a, const TorsionBinEntry& b) {
                     return torsionBinsByValueAscending(&a, &b) < 0;
                   });
  std::fill(mask, mask + count, 0);
  double sum = 0.0;
  for (const TorsionBinEntry& entry : entries) {
    sum += entry.value;
    if (sum > p) break;
    mask[entry.bin] = 1;
  }
}

void BuildRareBinMasks(double p) {
  RareBinMasks& masks = Masks();
  // The tables are constant, so masks built for the same fraction are still valid.
  if (masks.built && std::fabs(p - masks.fraction) < 1e-8) return;
  masks.built = true;
  masks.fraction = p;
  std::vector<double> scratch;
  for (int s = kTorsionSsClasses - 1; s >= 0; --s) {
    for (int c = kTorsionClasses - 1; c >= 0; --c) {
      // Every slice is ranked on its own, and p is compared with the plain sum of its values, not
      // with a share of the slice total.
      MarkRareTorsionBins(kPhiTable[s][c], kTorsionBins, p, masks.phi[s][c]);
      MarkRareTorsionBins(kPsiTable[s][c], kTorsionBins, p, masks.psi[s][c]);
      MarkRareBins(&kJointTorsionTable[s][c][0][0], kSliceBins, p, &masks.joint[s][c][0][0],
                   scratch);
    }
  }
  for (int c = kTorsionResidueClasses - 1; c >= 0; --c) {
    MarkRareBins(&kResidueTorsionTable[c][0][0], kSliceBins, p, &masks.residue[c][0][0], scratch);
  }
}

int IsRareTorsionBin(int residueClass, double phi, double psi) {
  if (residueClass < 0 || residueClass >= kTorsionResidueClasses) return 0;
  // An angle that cannot be placed is reported as not rare, so 0 does not prove that the bin is
  // well populated.
  if (!WrapOnce(&phi) || !WrapOnce(&psi)) return 0;
  return BuiltMasks().residue[residueClass][Bin(phi)][Bin(psi)];
}

int IsRareTorsionBinSS(int residueClass, double phi, double psi, char ss, int preProline) {
  const int c = TableClass(residueClass, preProline);
  if (c < 0 || !WrapOnce(&phi) || !WrapOnce(&psi)) return 0;
  return BuiltMasks().joint[SsClass(ss)][c][Bin(phi)][Bin(psi)];
}

int IsRareTorsionBinByName(const char* residueName, double phi, double psi, char ss,
                           int preProline) {
  return IsRareTorsionBinSS(ClassOfName(residueName, preProline), phi, psi, ss, preProline);
}

int IsRarePhi(int residueClass, double angle, char ss, int preProline) {
  const int c = TableClass(residueClass, preProline);
  if (c < 0 || !WrapOnce(&angle)) return 0;
  return BuiltMasks().phi[SsClass(ss)][c][Bin(angle)];
}

int IsRarePsi(int residueClass, double angle, char ss, int preProline) {
  const int c = TableClass(residueClass, preProline);
  if (c < 0 || !WrapOnce(&angle)) return 0;
  return BuiltMasks().psi[SsClass(ss)][c][Bin(angle)];
}

int IsRarePhiByName(const char* residueName, double angle, char ss, int preProline) {
  return IsRarePhi(ClassOfName(residueName, preProline), angle, ss, preProline);
}

int IsRarePsiByName(const char* residueName, double angle, char ss, int preProline) {
  return IsRarePsi(ClassOfName(residueName, preProline), angle, ss, preProline);
}

int ResidueBackboneTorsions(const Chain* chain, int residueNumber, double* phi, double* psi,
                            double* omega) {
  *phi = *psi = *omega = kUndefinedTorsion;
  // [0] residue r - 1, [1] r, [2] r + 1; null where the atom was not seen.
  const double* n[3] = {};
  const double* ca[3] = {};
  const double* c[3] = {};
  for (const Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
    // Residue 41 gives k = 0 when 42 is asked for. The whole chain is scanned, so if several atoms
    // match the same slot the last one wins.
    const int k = atom->resSeq - residueNumber + 1;
    if (k < 0 || k > 2) continue;
    if (HasAllFlags(atom->flags, kMaskCA)) ca[k] = atom->coord;
    if (HasAllFlags(atom->flags, kMaskC)) c[k] = atom->coord;
    if (HasAllFlags(atom->flags, kMaskN)) n[k] = atom->coord;
  }
  // All three torsions need atoms of the residue itself; without them the outputs keep
  // kUndefinedTorsion.
  if (n[1] == nullptr || ca[1] == nullptr || c[1] == nullptr) return 0;
  int computed = 0;
  if (c[0] != nullptr) {
    *phi = DihedralAngle(c[0], n[1], ca[1], c[1]);
    computed = 1;
  }
  if (n[2] != nullptr) {
    *psi = DihedralAngle(n[1], ca[1], c[1], n[2]);
    // Omega here is the one about the bond to the next residue. It may stay undefined although 1
    // is returned, so callers must check each angle separately; at a chain start only phi is
    // missing.
    if (ca[2] != nullptr) *omega = DihedralAngle(ca[1], c[1], n[2], ca[2]);
    computed = 1;
  }
  return computed;
}

}  // namespace pelorvaine

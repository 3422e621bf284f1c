// Residue pre-screens over per-type reach, CB and contact radii.
#include "energy/residue_prescreens.h"

#include <array>

#include "energy/data_files.h"
#include "pdb/chain.h"

namespace pelorvaine {

namespace {

// Rules out residue pairs cheaply by measuring one atom per residue against limits taken from
// per-type radii, so that true means the pair can be skipped. Limits are squared once, on the
// first call of each test, and compared with squared distances, which avoids roots. When a needed
// atom or a standard type is missing the answer is normally false, leaving the pair to the caller.
constexpr int kTypes = kAminoAcidCount;
constexpr double kContactRangeMargin = 4.0;

// Per-type radii (A) in residue-type order.
constexpr double kReachRadius[kTypes] = {5.95, 8.07,  9.05, 10.29, 10.4,  5.95, 9.95,
                                         9.08, 11.35, 8.87, 10.27, 8.75,  8.62, 10.14,
                                         12.12, 7.34, 8.42, 7.84,  11.53, 11.68};
// Indexed directly by ResidueType, like its neighbours, so entries must move with the enumeration.
constexpr double kCBRadius[kTypes] = {1.7,  3.82, 4.8,  6.04, 6.15, 1.7,  5.7,
                                      4.83, 7.1,  4.62, 6.02, 4.5,  4.37, 5.89,
                                      7.87, 3.09, 4.17, 3.59, 7.28, 7.43};
constexpr double kContactRadius[kTypes] = {4.25, 5.18, 5.17, 6.04, 6.15, 4.11, 5.7,
                                           5.14, 7.1,  5.21, 6.02, 5.16, 5.14, 5.89,
                                           7.87, 5.17, 5.83, 5.15, 7.28, 7.43};

using PairTable = std::array<std::array<double, kTypes>, kTypes>;

// The sum is squared after the margin is added: two residues of the first type have contact limits
// of 8.5^2 = 72.25 plain and 12.5^2 = 156.25 with 4.0 A margin.
PairTable SquaredSums(const double (&radius)[kTypes], double margin) {
  PairTable table{};
  for (int a = 0; a < kTypes; ++a) {
    for (int b = 0; b < kTypes; ++b) {
      const double r = radius[a] + radius[b] + margin;
      table[a][b] = r * r;
    }
  }
  return table;
}

bool UsesCalpha(ResidueType type) { return type == kGlycine || type == kAlanine; }

// Alanine is measured from CA although it has a CB. The result can be null, which callers test.
const Atom* ReferenceAtom(const Residue* residue) {
  const AtomFlags mask = UsesCalpha(residue->residueType) ? kMaskCA : kMaskCB;
  return FirstWithMask(residue->firstAtom, residue->lastAtom, mask);
}

bool BothStandard(const Residue* a, const Residue* b) {
  return IsStandardType(a->residueType) && IsStandardType(b->residueType);
}

bool ReferencesFartherThan(const Residue* a, const Residue* b, const PairTable& table) {
  // Must come before the table lookup, since other types have no row or column.
  if (!BothStandard(a, b)) return false;
  const Atom* p = ReferenceAtom(a);
  const Atom* q = ReferenceAtom(b);
  return p && q && FartherThan(p->coord, q->coord, table[a->residueType][b->residueType]);
}

}  // namespace

// Partial sums only grow, so passing the limit early settles the answer: with limit2 100, dx = 11
// gives 121 and y and z are never needed.
bool FartherThan(const double* p, const double* q, double limit2) {
  const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
  double d2 = dx * dx;
  if (d2 > limit2) return true;
  d2 += dy * dy;
  if (d2 > limit2) return true;
  return d2 + dz * dz > limit2;
}

// Not symmetric: only a's type sets the limit, b may be of any type, and swapping the two can
// change the answer.
bool ResidueOutOfReach(const Residue* a, const Residue* b) {
  static const std::array<double, kTypes> reach2 = [] {
    std::array<double, kTypes> table{};
    for (int t = 0; t < kTypes; ++t) table[t] = kReachRadius[t] * kReachRadius[t];
    return table;
  }();
  if (!IsStandardType(a->residueType)) return false;
  const Atom* p = ReferenceAtom(a);
  const Atom* q = FirstWithMask(b->firstAtom, b->lastAtom, kMaskCA);
  return p && q && FartherThan(p->coord, q->coord, reach2[a->residueType]);
}

bool ResiduePairOutOfRangeCB(const Residue* a, const Residue* b) {
  static const PairTable cb2 = SquaredSums(kCBRadius, 0.0);
  // Tested before the standard-type check, so glycine or alanine beside a non-standard residue
  // also gives true.
  if (UsesCalpha(a->residueType) || UsesCalpha(b->residueType)) return true;
  if (!BothStandard(a, b)) return false;
  const Atom* p = FirstWithMask(a->firstAtom, a->lastAtom, kMaskCB);
  const Atom* q = FirstWithMask(b->firstAtom, b->lastAtom, kMaskCB);
  return p && q && FartherThan(p->coord, q->coord, cb2[a->residueType][b->residueType]);
}

// The margin makes this the looser screen: a pair out of range here is also out of contact in the
// next test.
bool ResiduePairOutOfContactRange(const Residue* a, const Residue* b) {
  static const PairTable range2 = SquaredSums(kContactRadius, kContactRangeMargin);
  return ReferencesFartherThan(a, b, range2);
}

bool ResiduePairOutOfContact(const Residue* a, const Residue* b) {
  static const PairTable contact2 = SquaredSums(kContactRadius, 0.0);
  return ReferencesFartherThan(a, b, contact2);
}

}  // namespace pelorvaine

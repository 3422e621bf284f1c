// Packer clash energy: element tables, the atom-pair clash term, the
// backbone screen and environment clash energy of candidate rotamers.
#include "sidechain/clash_energy.h"

#include <cmath>
#include <vector>

#include "energy/residue_prescreens.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/names.h"

namespace pelorvaine {

// Scores how strongly candidate side chains overlap their surroundings, from distances between
// atoms of four element classes. Tables filled at start-up hold the pair distances; the pair term
// reads them, one loop sums that term over the atoms of two residues, and a walk along the chain
// in both directions from the target feeds the loop. The screen runs a whole candidate list
// against backbone atoms, while the second score runs one candidate against all atoms. Both stop
// adding once a sum passes the threshold, so a result above it is only a partial sum.
uint32_t energyEvaluations = 0;

namespace {

constexpr double kHardCoreFraction = 0.8254;
constexpr double kHardCoreEnergy = 10.0;
// Chosen together with the two constants above so the ramp meets the core almost without a step:
// at d = 0.8254 d0 it gives (1 - 0.8254) * 57.272 = 9.9997, next to 10.0 inside. Changing one
// alone opens a jump.
constexpr double kRampSlope = 57.272;

ClashTables MakeTables() {
  // The order must match the numbers ElementClass returns, which index the tables.
  static const char* const kNames[kElementClasses] = {" C  ", " N  ", " O  ", " S  "};
  ClashTables t{};
  for (int a = 0; a < kElementClasses; ++a) {
    for (int b = 0; b < kElementClasses; ++b) {
      const double d0 = GetVDW(kNames[a]) + GetVDW(kNames[b]);
      const double core = kHardCoreFraction * d0;
      t.contactDistance[a][b] = d0;
      t.clashCutoff2[a][b] = d0 * d0;
      t.hardCore2[a][b] = core * core;
    }
  }
  return t;
}

const ClashTables kTables = MakeTables();

// One flag per candidate slot: set means eliminated.
std::vector<unsigned char>& CandidateMarks() {
  static std::vector<unsigned char> marks;
  return marks;
}

double ClassedPairClash(const Atom* p, int a, const Atom* q, int b) {
  const double limit = kTables.clashCutoff2[a][b];
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = p->coord[k] - q->coord[k];
    d2 += d * d;
    // Squares only grow, so one long axis can settle the pair before the square root is needed.
    if (d2 > limit) return 0.0;
  }
  if (d2 < kTables.hardCore2[a][b]) return kHardCoreEnergy;
  return (1.0 - std::sqrt(d2) / kTables.contactDistance[a][b]) * kRampSlope;
}

// Adds the clashes of the candidate's atoms with E's atoms (only those with
// any of the bits of qMask, all when it is 0) to *e; false as soon as the
// sum passes threshold.
bool AddClashes(const Residue* candidate, const Residue* environment, AtomFlags qMask,
                double threshold, double* e) {
  for (const Atom* p = candidate->firstAtom; p != nullptr; p = p->next) {
    const int a = ElementClass(p);
    if (a < 0) continue;
    for (const Atom* q = environment->firstAtom; q != nullptr; q = q->next) {
      const int b = (qMask == 0 || (q->flags & qMask) != 0) ? ElementClass(q) : -1;
      if (b >= 0) {
        *e += ClassedPairClash(p, a, q, b);
        if (*e > threshold) return false;
      }
      // Environment atoms are a stretch of the chain's longer list. The test stands outside the
      // class check so that a last atom without a class still ends the loop.
      if (q == environment->lastAtom) break;
    }
  }
  return true;
}

// Calls visit(E) for before and the residues before it, then after and the
// residues after it.
template <typename Visit>
bool ForEachEnvironmentResidue(Residue* before, Residue* after, Visit visit) {
  for (Residue* e = before; e != nullptr; e = e->prev) {
    if (!visit(e)) return false;
  }
  for (Residue* e = after; e != nullptr; e = e->next) {
    if (!visit(e)) return false;
  }
  return true;
}

// Keeps NaN out of the energy comparisons, where it would compare false both ways and leave qsort
// without a consistent order.
int SlotRank(const Residue* r) {
  if (r == nullptr) return 2;
  return std::isnan(r->packerEnergy) ? 1 : 0;
}

}  // namespace

int ElementClass(const Atom* atom) {
  switch (atom->name[1]) {
    case 'C':
      return 0;
    case 'N':
      return 1;
    case 'O':
      return 2;
    case 'S':
      return 3;
    default:
      return -1;
  }
}

const ClashTables& PackerClashTables() { return kTables; }

double AtomPairClash(const Atom* p, const Atom* q) {
  const int a = ElementClass(p);
  const int b = ElementClass(q);
  return a < 0 || b < 0 ? 0.0 : ClassedPairClash(p, a, q, b);
}

uint32_t ScreenRotamersByBackboneClash(double threshold, Residue* before, Residue* after,
                                       Residue* target, Residue* const* candidates,
                                       unsigned slotCount) {
  std::vector<unsigned char>& marks = CandidateMarks();
  // The buffer is shared between calls and only grows; the loop below overwrites old flags for the
  // slots in use.
  if (marks.size() < slotCount) marks.resize(slotCount);
  for (unsigned k = slotCount; k-- > 0;) {
    marks[k] = candidates[k] == nullptr ? 1 : 0;
    if (candidates[k] != nullptr) candidates[k]->clashEnergy = 0.0;
  }
  ForEachEnvironmentResidue(before, after, [&](Residue* environment) {
    if (ResidueOutOfReach(target, environment)) return true;
    ++energyEvaluations;
    for (unsigned k = slotCount; k-- > 0;) {
      if (marks[k] != 0) continue;
      double e = candidates[k]->clashEnergy;
      if (!AddClashes(candidates[k], environment, kFlagBackboneGroup, threshold, &e)) marks[k] = 1;
      // The next residue resumes from this sum. A marked candidate keeps the value that passed the
      // threshold, so callers can recognise it by clashEnergy > threshold.
      candidates[k]->clashEnergy = e;
    }
    return true;
  });
  uint32_t unmarked = 0;
  for (unsigned k = 0; k < slotCount; ++k) unmarked += marks[k] == 0 ? 1 : 0;
  return unmarked;
}

double RotamerClashEnergy(double threshold, Residue* before, Residue* after, Residue* target,
                          const Residue* candidate) {
  ++energyEvaluations;
  double e = 0.0;
  ForEachEnvironmentResidue(before, after, [&](Residue* environment) {
    // True skips this residue and walks on; false from AddClashes ends the whole walk.
    if (ResiduePairOutOfContact(target, environment)) return true;
    return AddClashes(candidate, environment, 0, threshold, &e);
  });
  return e;
}

int rotamersByPackingEnergyAscending(const void* a, const void* b) {
  const Residue* x = *static_cast<const Residue* const*>(a);
  const Residue* y = *static_cast<const Residue* const*>(b);
  const int rx = SlotRank(x);
  const int ry = SlotRank(y);
  if (rx != ry) return rx < ry ? -1 : 1;
  if (rx != 0) return 0;
  if (x->packerEnergy < y->packerEnergy) return -1;
  return x->packerEnergy > y->packerEnergy ? 1 : 0;
}

}  // namespace pelorvaine

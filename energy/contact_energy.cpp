// Atomic contact energy over a residue grid.
#include "energy/contact_energy.h"

#include "energy/cell_pairs.h"
#include "energy/data_files.h"
#include "energy/residue_prescreens.h"
#include "energy/vdw_energy.h"
#include "pdb/cell_sweep.h"
#include "pdb/chain.h"
#include "pdb/grid.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

constexpr int kContactTypes = 19;
// Square of the 6.0 A cutoff, so that no square root is needed.
constexpr double kContactDistance2 = 36.0;
constexpr int kShortestSeparation = 3;

// Rows follow the contact type of the lower residue's atom, columns that of the higher one's, in
// the order AddResiduePair passes them.
constexpr double kContactTable[kContactTypes][kContactTypes] = {
#include "energy/contact_table.inc"
};

// Minimum index difference by atom class (1 N, 2 CA, 3 C or O, 4 other) of
// the lower and the higher residue's atom: a pair counts above it.
constexpr int kMinSeparation[4][4] = {{3, 3, 2, 2}, {3, 3, 3, 3}, {4, 3, 3, 3}, {3, 3, 2, 2}};

// 1..4, or 0 for a hydrogen.
int AtomClass(const Atom* atom) {
  if (atom->flags & kFlagHydrogen) return 0;
  if (HasAllFlags(atom->flags, kMaskN)) return 1;
  if (HasAllFlags(atom->flags, kMaskCA)) return 2;
  if (HasAllFlags(atom->flags, kMaskC) || HasAllFlags(atom->flags, kMaskO)) return 3;
  return 4;
}

void Report(const char* what, const Atom* a, const Atom* b) {
  WarnMsg(0, "%s [%s %4d%s][%s %4d%s]", what, a->resName, a->resSeq, a->name, b->resName,
          b->resSeq, b->name);
}

// The pair may come in either order. It is sorted by index because kMinSeparation is not
// symmetric: a C below an N needs a separation above 4, an N below a C only one above 2.
void AddResiduePair(Residue* p, Residue* q) {
  if (ResiduePairOutOfContactRange(p, q)) return;
  Residue* lo = p->index < q->index ? p : q;
  Residue* hi = lo == p ? q : p;
  const int n = hi->index - lo->index;
  if (n < kShortestSeparation || !lo->firstAtom || !hi->firstAtom) return;
  // The walk includes lastAtom and stops there, as the next links are not what ends a residue.
  for (const Atom* a = lo->firstAtom; a; a = a == lo->lastAtom ? nullptr : a->next) {
    const int classA = AtomClass(a);
    if (classA == 0) continue;
    for (const Atom* b = hi->firstAtom; b; b = b == hi->lastAtom ? nullptr : b->next) {
      const int classB = AtomClass(b);
      if (classB == 0) continue;
      // At n = 3 an N and a higher C pass (3 > 2), while two N atoms are skipped (3 <= 3).
      if (n <= kMinSeparation[classA - 1][classB - 1]) {
        Report("Skipping", a, b);
        continue;
      }
      // Logged before the distance test, so a line does not mean that the pair lies within the
      // cutoff.
      if (n == kShortestSeparation) Report("Processing", a, b);
      if (FartherThan(a->coord, b->coord, kContactDistance2)) continue;
      const double e = ContactEnergyValue(a->contactType, b->contactType);
      // Both residues get the full value: one pair of -0.4 adds -0.8 to the chain's ACE.
      lo->contactEnergy += e;
      hi->contactEnergy += e;
    }
  }
}

}  // namespace

double ContactEnergyValue(int a, int b) {
  if (a < 0 || b < 0 || a >= kContactTypes || b >= kContactTypes) return 0.0;
  return kContactTable[a][b];
}

// Only adds: the caller must zero contactEnergy beforehand, and the chain's ACE is not updated.
void AddCellPairContactEnergy(Residue* cellA, Residue* cellB) {
  ForEachResiduePairBetween(cellA, cellB, AddResiduePair);
}

double ChainContactEnergy(ResidueGrid& grid) {
  Chain* chain = grid.chain;
  if (!chain) return 0.0;
  chain->AssignResidues(true, true);
  // AddResiduePair accumulates, so values from an earlier run must go before the sweep.
  for (Residue* r = chain->firstResidue; r; r = r->next) r->contactEnergy = 0.0;
  SweepResidueCellPairs(grid, AddResiduePair);
  double ace = 0.0;
  for (const Residue* r = chain->firstResidue; r; r = r->next) ace += r->contactEnergy;
  ChainTotals(*chain).ACE = ace;
  return ace;
}

double ChainContactEnergy(Chain* chain) {
  ResidueGrid grid;
  unsigned nx, ny, nz;
  // The cell counts are required outputs of Build and are not used here.
  grid.Build(chain, kResidueGridCell, nx, ny, nz);
  const double ace = ChainContactEnergy(grid);
  grid.Clear();
  return ace;
}

}  // namespace pelorvaine

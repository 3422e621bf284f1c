// Steric minimum distances: the built-in table, the file reader and the
// chain steric energies.
#include "energy/steric.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "energy/cell_pairs.h"
#include "energy/data_files.h"
#include "pdb/cell_sweep.h"
#include "pdb/chain.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

constexpr int kTypes = kAminoAcidCount;
constexpr int kLineSize = 1000;  // lines of up to 999 characters
constexpr int kStericKind = 1;   // side-chain reference atoms
constexpr double kGridMargin = 0.1;

// Squared minimum distances [type a][type b][kind][class] and the largest
// plain distance among them.
struct StericTable {
  double squared[kTypes][kTypes][2][2];
  double maxDistance;

  void Set(ResidueType a, ResidueType b, int kind, int separation, double distance) {
    if (!IsStandardType(a) || !IsStandardType(b) || kind < 0 || kind > 1) return;
    const int c = separation > 1 ? 1 : 0;
    squared[a][b][kind][c] = squared[b][a][kind][c] = distance * distance;
    if (distance > maxDistance) maxDistance = distance;
  }
};

StericTable& Table() {
  static StericTable table = {{
#include "energy/steric_defaults.inc"
                              },
                              kDefaultMaxStericDistance};
  return table;
}

bool ParseDistance(const char* word, double& distance) {
  if (!word) return false;
  char* end = nullptr;
  const float value = std::strtof(word, &end);
  distance = value;
  return end != word && *end == '\0' && std::isfinite(value) && value >= 0.0f;
}

// "name name d d d d" into the table; false when the line does not hold
// two standard names and four distances.
bool ReadLine(char* line, StericTable& table) {
  char* cursor = nullptr;
  const char* separators = " \t\r\n";
  const char* nameA = strtok_r(line, separators, &cursor);
  const char* nameB = strtok_r(nullptr, separators, &cursor);
  if (!nameA || !nameB) return false;
  const ResidueType a = ResidueTypeFromName(nameA), b = ResidueTypeFromName(nameB);
  double d[4];
  for (double& value : d) {
    if (!ParseDistance(strtok_r(nullptr, separators, &cursor), value)) return false;
  }
  if (!IsStandardType(a) || !IsStandardType(b)) return false;
  table.Set(a, b, 0, 1, d[0]);
  table.Set(a, b, 0, 2, d[1]);
  table.Set(a, b, 1, 1, d[2]);
  table.Set(a, b, 1, 2, d[3]);
  return true;
}

// Penalty of one pair of reference atoms; 0.0 for other atoms and for
// atoms with the same residue number.
double PairPenalty(ChainDist& cd, const Atom* a, const Atom* b) {
  if (!(a->flags & kFlagSideChainRef) || !(b->flags & kFlagSideChainRef)) return 0.0;
  const int separation = std::abs(b->resSeq - a->resSeq);
  if (separation == 0) return 0.0;
  return StericPenalty(a->residueType, b->residueType, kStericKind, separation,
                       cd.CachedDistance2(a, b, false));
}

void SharePenalty(const Atom* a, const Atom* b, double penalty) {
  if (a->residue) a->residue->stericEnergy += 0.5 * penalty;
  if (b->residue) b->residue->stericEnergy += 0.5 * penalty;
}

double StoreSE(Chain* chain, double sum) {
  ChainTotals(*chain).SE = sum;
  return sum;
}

template <typename Energy>
double OnOwnGrid(Chain* chain, Energy energy) {
  // Without a single minimum distance there is nothing to penalise, and a
  // grid of 0.1 A cells would be enormous.
  if (!(MaxStericDistance() > 0.0)) return StoreSE(chain, 0.0);
  ChainDist cd(chain, MaxStericDistance() + kGridMargin, kFlagSideChainRef, nullptr);
  return energy(cd);
}

}  // namespace

const char* DefaultStericEnergyFile() {
  static const std::string path = DefaultDataPath("STERIC_ENERGY_FILE", "potentials/default.se");
  return path.empty() ? nullptr : path.c_str();
}

int ReadStericEnergyFile(const char* path) {
  if (!path) path = DefaultStericEnergyFile();
  if (!path) {
    ErrorMsg(0, "No steric-energy file detected in environment");
    return 0;
  }
  InputFile file = OpenDataFile(path, "steric-energy");
  if (!file) return 0;
  // Read into a cleared copy and committed only when a line was taken, so
  // that a file of nothing usable leaves the table in force.
  StericTable read;
  std::memset(&read, 0, sizeof read);
  char line[kLineSize];
  unsigned number = 0, taken = 0;
  while (std::fgets(line, sizeof line, file.get())) {
    if (++number == 1) continue;
    if (ReadLine(line, read)) {
      ++taken;
    } else {
      WarnMsg(0, "Skipping line %u of steric-energy file '%s'", number, path);
    }
  }
  if (taken == 0) {
    ErrorMsg(0, "No valid line in steric-energy file '%s'", path);
    return 0;
  }
  Table() = read;
  return 1;
}

void SetStericMinDistance(ResidueType a, ResidueType b, int kind, int separation,
                          double distance) {
  Table().Set(a, b, kind, separation, distance);
}

double StericPenalty(ResidueType a, ResidueType b, int kind, int separation, double distance2) {
  if (!IsStandardType(a) || !IsStandardType(b) || kind < 0 || kind > 1) return 0.0;
  const double t = Table().squared[a][b][kind][separation > 1 ? 1 : 0];
  return t > distance2 ? (t - distance2) / t : 0.0;
}

double MaxStericDistance() { return Table().maxDistance; }

void AddCellPairStericEnergy(ChainDist& cd, Atom* cellA, Atom* cellB, double* sum) {
  ForEachAtomPairBetween(cellA, cellB, [&](Atom* a, Atom* b) { *sum += PairPenalty(cd, a, b); });
}

void AddCellPairResidueStericEnergy(ChainDist& cd, Atom* cellA, Atom* cellB, double* sum) {
  ForEachAtomPairBetween(cellA, cellB, [&](Atom* a, Atom* b) {
    const double penalty = PairPenalty(cd, a, b);
    *sum += penalty;
    SharePenalty(a, b, penalty);
  });
}

double ChainStericEnergy(ChainDist& cd) {
  if (!cd.chain) return 0.0;
  double sum = 0.0;
  SweepCellPairs(cd.grid, [&](Atom* a, Atom* b) { sum += PairPenalty(cd, a, b); });
  return StoreSE(cd.chain, sum);
}

double ChainResidueStericEnergy(ChainDist& cd) {
  Chain* chain = cd.chain;
  if (!chain) return 0.0;
  chain->AssignResidues(true, false);
  for (Residue* r = chain->firstResidue; r; r = r->next) r->stericEnergy = 0.0;
  double sum = 0.0;
  SweepCellPairs(cd.grid, [&](Atom* a, Atom* b) {
    const double penalty = PairPenalty(cd, a, b);
    sum += penalty;
    SharePenalty(a, b, penalty);
  });
  return StoreSE(chain, sum);
}

double ChainStericEnergy(Chain* chain) {
  return OnOwnGrid(chain, [](ChainDist& cd) { return ChainStericEnergy(cd); });
}

double ChainResidueStericEnergy(Chain* chain) {
  if (!(MaxStericDistance() > 0.0)) {
    chain->AssignResidues(true, false);
    for (Residue* r = chain->firstResidue; r; r = r->next) r->stericEnergy = 0.0;
  }
  return OnOwnGrid(chain, [](ChainDist& cd) { return ChainResidueStericEnergy(cd); });
}

}  // namespace pelorvaine

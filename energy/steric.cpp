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

const StericTable& BuiltInTable() {
  static const StericTable table = {{
#include "energy/steric_defaults.inc"
                                    },
                                    kDefaultMaxStericDistance};
  return table;
}

StericTable& Table() {
  static StericTable table = BuiltInTable();
  return table;
}

// Unordered pairs of the 20 types: the pairs a full file names.
constexpr unsigned kTypePairs = kTypes * (kTypes + 1) / 2;

// A line that names two standard residue types and gives them a distance
// that is not a non-negative decimal number is damaged; one that does not
// have that form is skipped.
enum class LineResult { kTaken, kSkipped, kBadNumber };

// The table being read and the type pairs its lines have named.
struct StericRead {
  StericTable table;
  bool named[kTypes][kTypes];

  unsigned PairsNamed() const {
    unsigned pairs = 0;
    for (int a = 0; a < kTypes; ++a) {
      for (int b = a; b < kTypes; ++b) pairs += named[a][b] ? 1 : 0;
    }
    return pairs;
  }
};

// "name name d d d d" into the table; *badWord is the distance refused.
LineResult ReadLine(char* line, StericRead& read, const char** badWord) {
  char* cursor = nullptr;
  const char* separators = " \t\r\n";
  const char* nameA = strtok_r(line, separators, &cursor);
  const char* nameB = strtok_r(nullptr, separators, &cursor);
  if (!nameA || !nameB) return LineResult::kSkipped;
  const ResidueType a = ResidueTypeFromName(nameA), b = ResidueTypeFromName(nameB);
  if (!IsStandardType(a) || !IsStandardType(b)) return LineResult::kSkipped;
  const char* words[4];
  for (const char*& word : words) {
    word = strtok_r(nullptr, separators, &cursor);
    if (!word) return LineResult::kSkipped;
  }
  float d[4];
  for (int k = 0; k < 4; ++k) {
    if (!ReadDecimalWord(words[k], &d[k]) || d[k] < 0.0f) {
      *badWord = words[k];
      return LineResult::kBadNumber;
    }
  }
  read.table.Set(a, b, 0, 1, d[0]);
  read.table.Set(a, b, 0, 2, d[1]);
  read.table.Set(a, b, 1, 1, d[2]);
  read.table.Set(a, b, 1, 2, d[3]);
  read.named[a][b] = read.named[b][a] = true;
  return LineResult::kTaken;
}

// How many of the type pairs the file set: a file cut short leaves the
// rest at 0.0, which never penalises a clash.
void ReportPairs(const StericRead& read, const char* path) {
  const unsigned pairs = read.PairsNamed();
  if (pairs < kTypePairs) {
    WarnMsg(0,
            "Steric-energy file '%s' sets %u of the %u residue pairs; the others are never "
            "penalised",
            path, pairs, kTypePairs);
  } else {
    InfoMsg(0, "Read %u residue pairs from steric-energy file '%s'", pairs, path);
  }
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
  // Read into a cleared copy and committed only when a line was taken and
  // no distance was damaged, so that a refused file leaves the table in
  // force.
  StericRead read;
  std::memset(&read, 0, sizeof read);
  char line[kLineSize];
  unsigned number = 0, taken = 0;
  while (std::fgets(line, sizeof line, file.get())) {
    if (++number == 1) continue;
    const char* badWord = nullptr;
    switch (ReadLine(line, read, &badWord)) {
      case LineResult::kTaken:
        ++taken;
        break;
      case LineResult::kSkipped:
        WarnMsg(0, "Skipping line %u of steric-energy file '%s'", number, path);
        break;
      case LineResult::kBadNumber:
        ErrorMsg(0,
                 "Distance '%s' is not a non-negative decimal number in steric-energy file '%s' "
                 "at line %u",
                 badWord, path, number);
        return 0;
    }
  }
  if (std::ferror(file.get())) {
    ErrorMsg(0, "Failed to read steric-energy file '%s'", path);
    return 0;
  }
  if (taken == 0) {
    ErrorMsg(0, "No valid line in steric-energy file '%s'", path);
    return 0;
  }
  ReportPairs(read, path);
  Table() = read.table;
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

void ResetStericTable() { Table() = BuiltInTable(); }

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

// The solvation potential: file reading, set selection, lookups and the
// hydrophobicity scale.
#include "energy/solvation_potential.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "energy/data_files.h"
#include "energy/residue_profile.h"
#include "pdb/chain.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

constexpr int kTypes = kAminoAcidCount;
constexpr int kRowLineSize = 4000;  // row lines are read in pieces of 3999
constexpr int kHydrophobicityLineSize = 1000;
constexpr int kHeaderTokenSize = 64;
// Counts come from residues of one chain (at most 65536 of them), so more
// bins than that are never reached with unit width; a larger header value
// would size the tables on trust.
constexpr long kMaxBins = 65536;

// Radii, bins and scale of one potential file.
struct Header {
  double inner = kSolvationInnerRadius;
  double outer = kSolvationOuterRadius;
  double reciprocalWidth = 1.0;  // of the bin width
  unsigned highestBin = 39;
  double scale = 1.0;
};

// rows x bins energies.
struct Table {
  Table(unsigned rowCount, unsigned binCount)
      : bins(binCount), values(static_cast<size_t>(rowCount) * binCount, 0.0) {}
  double& At(unsigned row, unsigned bin) { return values[static_cast<size_t>(row) * bins + bin]; }
  unsigned bins;
  std::vector<double> values;
};
using TableRef = std::shared_ptr<Table>;

// One potential set: its header, the per-type tables and the tables
// weighted by the profile (profileLength rows each).
struct PotentialSet {
  Header header;
  TableRef inner, outer, weightedInner, weightedOuter;
  unsigned profileLength = 0;

  unsigned Bin(unsigned count) const {
    // Clamped before the conversion, which is undefined past the range.
    const double bin = count * header.reciprocalWidth;
    return bin >= header.highestBin ? header.highestBin : static_cast<unsigned>(bin);
  }
  double TypeTerm(const TableRef& table, ResidueType type, unsigned count) const {
    return table && IsStandardType(type) ? table->At(type, Bin(count)) : 0.0;
  }
  void Set(const TableRef& table, ResidueType type, unsigned bin, double value) {
    if (table && IsStandardType(type) && bin <= header.highestBin) table->At(type, bin) = value;
  }
  void SetInner(ResidueType type, unsigned bin, double value) {
    Set(inner, type, bin, value * header.scale);
  }
  void SetOuter(ResidueType type, unsigned bin, double value) { Set(outer, type, bin, value); }
  // Value i of a type's row pair in a file: the inner row, then the outer.
  void SetFileValue(ResidueType type, unsigned i, double value) {
    const unsigned bins = header.highestBin + 1;
    if (i < bins) {
      SetInner(type, i, value);
    } else {
      SetOuter(type, i - bins, value);
    }
  }
};

// Kyte-Doolittle hydropathy in residue-type order.
constexpr double kKyteDoolittle[kTypes] = {-0.4, 2.5,  -3.5, -3.5, 2.8,  1.8,  -3.2,
                                           4.5,  -3.9, 3.8,  1.9,  -3.5, -1.6, -3.5,
                                           -4.5, -0.8, -0.7, 4.2,  -0.9, -1.3};

struct PotentialState {
  PotentialSet sets[3];
  PotentialSet current;
  bool threeSets = false;
  double hydrophobicity[kTypes];

  PotentialState() { std::memcpy(hydrophobicity, kKyteDoolittle, sizeof hydrophobicity); }
};

PotentialState& State() {
  static PotentialState state;
  return state;
}

// Binary when the text from the last '.' (past the first character) is ".b".
bool IsBinaryName(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && dot != path && std::strcmp(dot, ".b") == 0;
}

// The next character that is not white space, or EOF.
int SkipSpace(std::FILE* file) {
  int c;
  while ((c = std::fgetc(file)) != EOF && std::isspace(c)) {
  }
  return c;
}

// One white-space delimited word of at most size - 1 characters.
bool ReadWord(std::FILE* file, char* word, size_t size) {
  int c = SkipSpace(file);
  size_t n = 0;
  for (; c != EOF && !std::isspace(c); c = std::fgetc(file)) {
    if (n + 1 == size) return false;
    word[n++] = static_cast<char>(c);
  }
  if (c != EOF) std::ungetc(c, file);
  word[n] = '\0';
  return n > 0;
}

bool ParseFloat(const char* word, float& value) {
  char* end = nullptr;
  value = std::strtof(word, &end);
  return end != word && *end == '\0' && std::isfinite(value);
}

bool ParseBinCount(const char* word, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(word, &end, 10);
  return end != word && *end == '\0' && errno == 0 && value >= 1 && value <= kMaxBins;
}

// "inner outer width bins scale" (single precision) and the white space
// after it. Refuses values the lookups cannot work with.
bool ReadHeader(std::FILE* file, Header& header) {
  char words[5][kHeaderTokenSize];
  for (auto& word : words) {
    if (!ReadWord(file, word, sizeof word)) return false;
  }
  float inner, outer, width, scale;
  long bins;
  if (!ParseFloat(words[0], inner) || !ParseFloat(words[1], outer) ||
      !ParseFloat(words[2], width) || !ParseBinCount(words[3], bins) ||
      !ParseFloat(words[4], scale) || !(width > 0.0f)) {
    return false;
  }
  // No neighbour lies within a radius of 0, and the chain computations
  // size their grid cells by the outer radius.
  if (!(inner > 0.0f) || !(outer > 0.0f)) return false;
  const int c = SkipSpace(file);
  if (c != EOF) std::ungetc(c, file);
  header.inner = inner;
  header.outer = outer;
  header.reciprocalWidth = 1.0 / static_cast<double>(width);
  header.highestBin = static_cast<unsigned>(bins - 1);
  header.scale = scale;
  return true;
}

// How many values the rows of each type have set, so that a table cut
// short (a lost row, a line cut mid-way) is refused rather than read as
// zeros. A later, shorter line for a type leaves the rest of its values.
struct RowCoverage {
  unsigned values[kTypes] = {};

  void Note(ResidueType type, unsigned count) {
    if (count > values[type]) values[type] = count;
  }
  // False after reporting the first type whose rows are short.
  bool Complete(unsigned bins, const char* path) const {
    for (int t = 0; t < kTypes; ++t) {
      if (values[t] >= 2 * bins) continue;
      ErrorMsg(0, "Incomplete table in solvation-potential file '%s': %s has %u of %u values", path,
               ResidueNameFromTypeStatic(static_cast<ResidueType>(t)), values[t], 2 * bins);
      return false;
    }
    return true;
  }
};

// The newline of a line stays on its last word.
void TrimLineEnd(char* word) {
  size_t n = std::strlen(word);
  while (n > 0 && (word[n - 1] == '\n' || word[n - 1] == '\r')) word[--n] = '\0';
}

// Text rows: a residue name, up to N inner values, up to N outer values,
// separated by runs of blanks (tabs belong to the words). False after
// reporting a value that is not a finite decimal number.
bool ReadTextRows(std::FILE* file, const char* path, PotentialSet& set, RowCoverage& coverage) {
  const unsigned bins = set.header.highestBin + 1;
  char line[kRowLineSize];
  while (std::fgets(line, sizeof line, file)) {
    char* cursor = nullptr;
    const char* name = strtok_r(line, " ", &cursor);
    if (!name) continue;
    const ResidueType type = ResidueTypeFromName(name);
    if (!IsStandardType(type)) continue;
    unsigned i = 0;
    for (char* word; i < 2 * bins && (word = strtok_r(nullptr, " ", &cursor));) {
      TrimLineEnd(word);
      if (*word == '\0') continue;
      double value;
      if (!ReadDecimalWord(word, &value)) {
        ErrorMsg(0, "Bad value '%s' for %s in solvation-potential file '%s'", word,
                 ResidueNameFromTypeStatic(type), path);
        return false;
      }
      set.SetFileValue(type, i++, value);
    }
    coverage.Note(type, i);
  }
  return true;
}

float BigEndianFloat(const unsigned char* bytes) {
  const uint32_t word = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                        (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

// Twenty records of a 16-bit type and 2N floats, all big-endian; false
// after reporting a file that ends before them or a value that is not a
// finite number. A record of another type is skipped.
bool ReadBinaryRows(std::FILE* file, const char* path, PotentialSet& set, RowCoverage& coverage) {
  const unsigned bins = set.header.highestBin + 1;
  std::vector<unsigned char> record(2 + 8 * static_cast<size_t>(bins));
  for (int r = 0; r < kTypes; ++r) {
    if (std::fread(record.data(), 1, record.size(), file) != record.size()) {
      ErrorMsg(0, "Solvation-potential file '%s' ends before its 20 records", path);
      return false;
    }
    const auto type = static_cast<ResidueType>(static_cast<int16_t>((record[0] << 8) | record[1]));
    if (!IsStandardType(type)) {
      WarnMsg(0, "Skipping record of residue type %d in solvation-potential file '%s'", type, path);
      continue;
    }
    const unsigned char* values = record.data() + 2;
    for (unsigned i = 0; i < 2 * bins; ++i) {
      const float value = BigEndianFloat(values + 4 * static_cast<size_t>(i));
      if (!std::isfinite(value)) {
        ErrorMsg(0, "Value %u of %s is not a finite number in solvation-potential file '%s'", i + 1,
                 ResidueNameFromTypeStatic(type), path);
        return false;
      }
      set.SetFileValue(type, i, value);
    }
    coverage.Note(type, 2 * bins);
  }
  return true;
}

// The profile positions from 0 that have probabilities.
unsigned CoveredProfileLength() {
  const unsigned count = ResidueProbabilityCount();
  for (unsigned r = 0; r < count; ++r) {
    if (!ResidueProbabilities(r)) {
      WarnMsg(0, "Unknown residue probabilities for residue %d", static_cast<int>(r));
      return r;
    }
  }
  return count;
}

// Per profile position, the type tables averaged over its probabilities,
// summed in single precision from the last type down.
void WeightByProfile(PotentialSet& set) {
  if (ResidueProbabilityCount() == 0) return;
  InfoMsg(1, "Pre-calculating residue solvation probabilities");
  const unsigned length = CoveredProfileLength();
  const unsigned bins = set.header.highestBin + 1;
  set.weightedInner = std::make_shared<Table>(length, bins);
  set.weightedOuter = std::make_shared<Table>(length, bins);
  set.profileLength = length;
  for (unsigned r = 0; r < length; ++r) {
    const double* p = ResidueProbabilities(r);
    for (unsigned b = bins; b-- > 0;) {
      float inner = 0.0f, outer = 0.0f;
      for (int t = kTypes - 1; t >= 0; --t) {
        if (p[t] == 0.0) continue;
        const auto type = static_cast<ResidueType>(t);
        inner = static_cast<float>(inner + set.TypeTerm(set.inner, type, b) * p[t]);
        outer = static_cast<float>(outer + set.TypeTerm(set.outer, type, b) * p[t]);
      }
      set.weightedInner->At(r, b) = inner;
      set.weightedOuter->At(r, b) = outer;
    }
  }
}

int ReadSetIntoState(const char* path, int setNumber) {
  InputFile file = OpenDataFile(path, "solvation-potential");
  if (!file) return 0;
  // Everything is read into a new set, so that a failure leaves the tables
  // in force untouched.
  PotentialSet set;
  if (!ReadHeader(file.get(), set.header)) {
    // A directory opens, but reads nothing.
    if (std::ferror(file.get())) {
      ErrorMsg(0, "Failed to read solvation-potential file '%s'", path);
    } else {
      ErrorMsg(0, "Bad header record in file '%s'", path);
    }
    return 0;
  }
  const unsigned bins = set.header.highestBin + 1;
  set.inner = std::make_shared<Table>(kTypes, bins);
  set.outer = std::make_shared<Table>(kTypes, bins);
  RowCoverage coverage;
  const bool rows = IsBinaryName(path) ? ReadBinaryRows(file.get(), path, set, coverage)
                                       : ReadTextRows(file.get(), path, set, coverage);
  if (!rows || !coverage.Complete(bins, path)) return 0;
  file.reset();
  WeightByProfile(set);
  PotentialState& state = State();
  state.sets[setNumber] = set;
  state.current = std::move(set);
  return 1;
}

const PotentialSet& Current() { return State().current; }

const char* Nonempty(const std::string& path) { return path.empty() ? nullptr : path.c_str(); }

}  // namespace

int ReadSolvationPotential(const char* path, int set) {
  return ReadSetIntoState(path, set == 0 || set == 1 ? set : 2);
}

const char* DefaultSolvationPotentialFile() {
  static const std::string path =
      DefaultDataPath("SOLV_POTENTIAL_FILE", "potentials/default.sp.0");
  return Nonempty(path);
}

const char* DefaultSolvationPotentialStub() {
  static const std::string path =
      DefaultDataPath("SOLV_POTENTIAL_FILE_STUB", "potentials/default.sp");
  return Nonempty(path);
}

int LoadSolvationPotential(const char* path) {
  if (!path) path = DefaultSolvationPotentialFile();
  if (!path) {
    ErrorMsg(0, "No solvation-potential file detected in environment");
    return 0;
  }
  return ReadSolvationPotential(path, 0);
}

int LoadSolvationPotentialSets(const char* stub) {
  if (!stub) stub = DefaultSolvationPotentialStub();
  if (!stub) {
    ErrorMsg(0, "No solvation-potential file detected in environment");
    return 0;
  }
  auto readAll = [stub](const char* suffix) {
    for (int n = 2; n >= 0; --n) {
      const std::string name = std::string(stub) + "." + std::to_string(n) + suffix;
      if (!ReadSolvationPotential(name.c_str(), n)) return false;
    }
    return true;
  };
  if (!readAll(".b") && !readAll("")) return 0;
  State().threeSets = true;
  return 1;
}

void SelectSolvationPotentialSet(unsigned residueCount) {
  PotentialState& state = State();
  int set = 0;
  if (state.threeSets && residueCount > 200) {
    set = 2;
  } else if (state.threeSets && residueCount > 100) {
    set = 1;
  }
  state.current = state.sets[set];
}

double SolvationInnerRadius() { return Current().header.inner; }

double SolvationOuterRadius() { return Current().header.outer; }

void SetInnerSolvationValue(ResidueType type, unsigned bin, double value) {
  State().current.SetInner(type, bin, value);
}

void SetOuterSolvationValue(ResidueType type, unsigned bin, double value) {
  State().current.SetOuter(type, bin, value);
}

double InnerSolvationTerm(ResidueType type, unsigned count) {
  return Current().TypeTerm(Current().inner, type, count);
}

double OuterSolvationTerm(ResidueType type, unsigned count) {
  return Current().TypeTerm(Current().outer, type, count);
}

double ResidueSolvationEnergy(ResidueType type, unsigned inner, unsigned outer) {
  return InnerSolvationTerm(type, inner) + OuterSolvationTerm(type, outer);
}

double ProfileSolvationEnergy(ResidueType type, unsigned position, unsigned inner,
                              unsigned outer) {
  const PotentialSet& set = Current();
  if (position >= set.profileLength) return ResidueSolvationEnergy(type, inner, outer);
  return set.weightedInner->At(position, set.Bin(inner)) +
         set.weightedOuter->At(position, set.Bin(outer));
}

double ResidueProfileSolvationEnergy(const Residue* residue) {
  return ProfileSolvationEnergy(residue->residueType, residue->index, residue->innerCount,
                                residue->outerCount);
}

double Hydrophobicity(ResidueType type) {
  return IsStandardType(type) ? State().hydrophobicity[type] : 0.0;
}

int ReadHydrophobicityFile(const char* path) {
  InputFile file = OpenDataFile(path, "hydrophobicity");
  if (!file) return 0;
  char line[kHydrophobicityLineSize];
  int taken = 0;
  while (taken < kTypes && std::fgets(line, sizeof line, file.get())) {
    if (line[0] == '#') continue;
    char* end = nullptr;
    const float value = std::strtof(line, &end);
    if (end == line) continue;
    InfoMsg(2, "Setting %c hydrophobicity = %8.3f",
            OneLetterFromType(static_cast<ResidueType>(taken)), value);
    State().hydrophobicity[taken++] = value;
  }
  return 1;
}

void ResetSolvationPotential() { State() = PotentialState(); }

}  // namespace pelorvaine

// Residue probability profiles: reading, row cleaning and lookups.
#include "energy/residue_profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "energy/data_files.h"
#include "support/logger.h"
#include "support/options.h"
#include "support/strings.h"

namespace pelorvaine {

namespace {

constexpr int kTypes = 20;
constexpr int kLineSize = 2000;  // pieces of at most 1999 characters
constexpr double kProbabilityTie = 1e-6;

using Row = std::unique_ptr<double[]>;

// One profile: its declared position count and the rows filled so far.
// Rows are made as records fill them, so a large declared size costs
// nothing until records arrive; positions without a row are dropped ones.
struct ProfileSlot {
  unsigned count = 0;
  std::vector<Row> rows;

  void Clear() {
    count = 0;
    rows.clear();
  }
  const double* RowAt(unsigned i) const {
    return i < count && i < rows.size() ? rows[i].get() : nullptr;
  }
};

struct ProfileState {
  ProfileSlot slots[2];
};

ProfileState& State() {
  static ProfileState state;
  return state;
}

bool StartsWith(const char* line, const char* key) { return std::strncmp(line, key, 6) == 0; }

// Bytes in the file, or -1 when it is not a regular file.
long long FileLength(std::FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}

// A size record; 0 after its error message.
int ReadSize(char* line, long long fileLength, ProfileSlot& slot) {
  char* text = TrimInPlace(line + 6);
  const char* whole = TrimInPlace(line);
  errno = 0;
  const unsigned long long n = IsUnsignedString(text) ? std::strtoull(text, nullptr, 10) : 0;
  // A size above what the counter holds, or one that needs more positions
  // than the file has bytes, cannot be a real profile: refused before any
  // memory is sized by it.
  const bool tooLarge =
      errno == ERANGE || n > UINT_MAX ||
      (fileLength >= 0 && n > static_cast<unsigned long long>(fileLength));
  if (!IsUnsignedString(text) || tooLarge) {
    ErrorMsg(0, "Failed to determine size of residue probability matrix from line: '%s'", whole);
    return 0;
  }
  if (n == 0) {
    ErrorMsg(0, "Cannot have zero size residue probability matrix: '%s'", whole);
    return 0;
  }
  slot.Clear();
  slot.count = static_cast<unsigned>(n);
  return 1;
}

// Fields of a probability record: position, one letter and 20 values.
struct ProbRecord {
  unsigned position;
  float values[kTypes];
};

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  return p;
}

bool ParseProbRecord(const char* text, ProbRecord& record) {
  const char* p = SkipBlanks(text);
  if (*p < '0' || *p > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long position = std::strtoull(p, &end, 10);
  record.position = errno == ERANGE || position > UINT_MAX ? UINT_MAX
                                                          : static_cast<unsigned>(position);
  p = SkipBlanks(end);
  if (*p == '\0') return false;
  ++p;  // the one-letter code, not used
  for (float& value : record.values) {
    value = std::strtof(p, &end);
    if (end == p) return false;
    p = end;
  }
  return true;
}

void ReadProb(char* line, ProfileSlot& slot) {
  const char* text = TrimInPlace(line + 6);
  const char* whole = TrimInPlace(line);
  ProbRecord record;
  if (!ParseProbRecord(text, record)) {
    ErrorMsg(0, "Incorrect PROB record, require 'PROB : nnnn X <%%f x 20>' - Check: '%s'", whole);
    return;
  }
  if (record.position < 1 || record.position > slot.count) {
    ErrorMsg(0,
             "Incorrect PROB record, residue number out of range (1 <= %u <= %u) - Check: '%s'",
             record.position, slot.count, whole);
    return;
  }
  double sum = 0.0;
  for (float value : record.values) sum += value;
  // A row that cannot be normalised would fill the profile with NaN.
  if (!std::isfinite(sum) || !(sum > 0.0)) {
    ErrorMsg(0, "Incorrect PROB record, probabilities must add up to a positive number - "
                "Check: '%s'", whole);
    return;
  }
  const unsigned i = record.position - 1;
  if (slot.rows.size() <= i) slot.rows.resize(i + 1);
  if (!slot.rows[i]) slot.rows[i] = std::make_unique<double[]>(kTypes);
  for (int t = 0; t < kTypes; ++t) slot.rows[i][t] = record.values[t] / sum;
}

// Stable insertion sort: the comparator's 1e-6 tolerance is not a strict
// weak order, which library sorts may not be given.
void SortAscending(ProbabilityEntry* entries) {
  for (int i = 1; i < kTypes; ++i) {
    const ProbabilityEntry moving = entries[i];
    int j = i;
    while (j > 0 && probabilitiesByValueAscending(&entries[j - 1], &moving) > 0) {
      entries[j] = entries[j - 1];
      --j;
    }
    entries[j] = moving;
  }
}

// Removes the least probable types while their sum stays at or below
// cutOff and rescales the rest; false when nothing would remain.
bool CleanRow(double* row, double cutOff) {
  ProbabilityEntry entries[kTypes];
  for (int t = 0; t < kTypes; ++t) entries[t] = {row[t], t};
  SortAscending(entries);
  double running = 0.0;
  int k = 0;
  while (k < kTypes && !((running += entries[k].value) > cutOff)) ++k;
  if (k == kTypes) return false;
  double rest = 0.0;
  for (int i = k; i < kTypes; ++i) rest += entries[i].value;
  for (int i = 0; i < k; ++i) row[entries[i].type] = 0.0;
  for (int t = 0; t < kTypes; ++t) {
    if (row[t] != 0.0) row[t] /= rest;
  }
  return true;
}

void CleanRows(ProfileSlot& slot, double cutOff) {
  for (size_t i = slot.rows.size(); i-- > 0;) {
    if (slot.rows[i] && !CleanRow(slot.rows[i].get(), cutOff)) slot.rows[i].reset();
  }
}

// A profile must give every position it declares: a file of another kind,
// a read error or a file cut short would otherwise pass for a profile with
// fewer (or no) positions. False after reporting why.
bool Complete(const ProfileSlot& slot, const char* path, bool readError) {
  if (readError) {
    ErrorMsg(0, "Failed to read residue probability file '%s'", path);
    return false;
  }
  if (slot.count == 0) {
    ErrorMsg(0, "No size record in residue probability file '%s'", path);
    return false;
  }
  unsigned filled = 0;
  for (const Row& row : slot.rows) filled += row ? 1 : 0;
  if (filled < slot.count) {
    ErrorMsg(0, "Residue probability file '%s' holds records for %u of its %u positions", path,
             filled, slot.count);
    return false;
  }
  return true;
}

}  // namespace

int probabilitiesByValueAscending(const ProbabilityEntry* a, const ProbabilityEntry* b) {
  if (a->value - b->value > kProbabilityTie) return 1;
  if (b->value - a->value > kProbabilityTie) return -1;
  return 0;
}

int ReadResidueProbabilityFile(const char* path, double cutOff, int slotNumber) {
  InputFile file = OpenDataFile(path, "residue probability");
  if (!file) return 0;
  ProfileSlot& target = State().slots[slotNumber == 0 ? 0 : 1];
  target.Clear();
  ProfileSlot read;
  const long long length = FileLength(file.get());
  char line[kLineSize];
  while (std::fgets(line, sizeof line, file.get())) {
    if (StartsWith(line, "SIZE :")) {
      if (!ReadSize(line, length, read)) return 0;
    } else if (StartsWith(line, "PROB :") && read.count > 0) {
      ReadProb(line, read);
    }
  }
  if (!Complete(read, path, std::ferror(file.get()) != 0)) return 0;
  CleanRows(read, cutOff);
  target = std::move(read);
  return 1;
}

const double* ResidueProbabilities(unsigned i) { return State().slots[0].RowAt(i); }

unsigned ResidueProbabilityCount() { return State().slots[0].count; }

const double* SecondResidueProbabilities(unsigned i) { return State().slots[1].RowAt(i); }

unsigned SecondResidueProbabilityCount() { return State().slots[1].count; }

void ResetResidueProfiles() {
  for (ProfileSlot& slot : State().slots) slot.Clear();
}

}  // namespace pelorvaine

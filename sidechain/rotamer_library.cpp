// Rotamer libraries: readers of the text, raw-record (".bin") and dump forms,
// categories, cut-offs, the type and (phi, psi) cell indexes, and lookups.
#include "sidechain/rotamer_library.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "energy/data_files.h"
#include "support/big_endian.h"
#include "support/logger.h"
#include "support/placement.h"
#include "support/strings.h"

namespace pelorvaine {

namespace {

constexpr double kCellOffset = 3.2288591161895095;     // pi + 5 degrees
constexpr double kCellsPerRadian = 5.729577951308232;  // 18 / pi
constexpr uint32_t kNoRecord = 0xFFFFFFFFu;
constexpr int kRecordBytes = 128;
constexpr int kNameWidth = 7;  // a residue name longer than this ends the reading
// Probabilities enter logarithms clamped to this range, so that a zero, a
// negative, a huge or a NaN value gives finite energies.
constexpr double kLowestProbability = 1e-10;
constexpr double kHighestProbability = 1e10;

constexpr int kRotamersPerType[kAminoAcidCount] = {0,  3,  9, 27, 6,  0, 9, 9, 81, 9,
                                                   27, 18, 2, 36, 81, 3, 3, 3, 9,  6};

// Index entries: first and last record of a category.
struct Range {
  uint32_t first = 0;
  uint32_t last = kNoRecord;
};

struct LibraryState {
  std::unique_ptr<RotamerRecord[]> bbdep;
  unsigned bbdepCount = 0;
  std::unique_ptr<RotamerRecord[]> bbind;
  unsigned bbindCount = 0;
  Range bbdepIndex[kAminoAcidCount][kAngleCells][kAngleCells];
  Range bbindIndex[kAminoAcidCount];
  std::string bbdepPath;
  std::string bbindPath;
  bool bbdepPathKnown = false;
  bool bbindPathKnown = false;
  int32_t dumpAllowed = 1;
  int32_t dumpMode = 0;
};

LibraryState& State() {
  static LibraryState state;
  return state;
}

enum class Form { kText, kRaw, kDump };

double ClampedProbability(double p) {
  if (!(p > kLowestProbability)) return kLowestProbability;
  return p < kHighestProbability ? p : kHighestProbability;
}

double RelativeEnergy(double probability, double reference) {
  return std::log(ClampedProbability(probability) / ClampedProbability(reference)) * -3.0;
}

double ProbabilityEnergy(double probability) {
  if (!(probability >= 0.0)) return 0.0;
  return -std::log(std::fmin(probability, kHighestProbability) + 1.0);
}

// ".bin" after a '.' that is not the path's first character.
bool IsRawRecordPath(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && dot != path && std::strcmp(dot, ".bin") == 0;
}

std::unique_ptr<RotamerRecord[]> AllocateTable(unsigned capacity) {
  std::unique_ptr<RotamerRecord[]> table(new (std::nothrow) RotamerRecord[capacity]);
  if (!table) AbendMsg("Insufficient memory for rotamer library");
  return table;
}

// --- One record of each form --------------------------------------------------

void DecodeRecord(const unsigned char* b, RotamerRecord* r) {
  r->index = GetBigEndianUint32(b);
  r->category = GetBigEndianUint32(b + 4);
  r->rank = GetBigEndianInt16(b + 8);
  r->type = GetBigEndianInt16(b + 10);
  r->phi = GetBigEndianDouble(b + 12);
  r->psi = GetBigEndianDouble(b + 20);
  r->count = GetBigEndianUint32(b + 28);
  r->r1 = GetBigEndianInt16(b + 32);
  r->r2 = GetBigEndianInt16(b + 34);
  r->r3 = GetBigEndianInt16(b + 36);
  r->r4 = GetBigEndianInt16(b + 38);
  double* const doubles[] = {&r->probability, &r->relativeEnergy, &r->probabilityEnergy,
                             &r->chi1,        &r->chi2,           &r->chi3,
                             &r->chi4,        &r->sigma1,         &r->sigma2,
                             &r->sigma3,      &r->sigma4};
  for (int k = 0; k < 11; ++k) *doubles[k] = GetBigEndianDouble(b + 40 + 8 * k);
}

void EncodeRecord(const RotamerRecord& r, uint32_t index, unsigned char* b) {
  PutBigEndian(b, index, 4);
  PutBigEndian(b + 4, r.category, 4);
  PutBigEndian(b + 8, static_cast<uint16_t>(r.rank), 2);
  PutBigEndian(b + 10, static_cast<uint16_t>(r.type), 2);
  PutBigEndianDouble(b + 12, r.phi);
  PutBigEndianDouble(b + 20, r.psi);
  PutBigEndian(b + 28, r.count, 4);
  PutBigEndian(b + 32, static_cast<uint16_t>(r.r1), 2);
  PutBigEndian(b + 34, static_cast<uint16_t>(r.r2), 2);
  PutBigEndian(b + 36, static_cast<uint16_t>(r.r3), 2);
  PutBigEndian(b + 38, static_cast<uint16_t>(r.r4), 2);
  const double doubles[] = {r.probability, r.relativeEnergy, r.probabilityEnergy,
                            r.chi1,        r.chi2,           r.chi3,
                            r.chi4,        r.sigma1,         r.sigma2,
                            r.sigma3,      r.sigma4};
  for (int k = 0; k < 11; ++k) PutBigEndianDouble(b + 40 + 8 * k, doubles[k]);
}

// What reading one record gave: a record, the end of the records, or a
// damaged record (already reported), which refuses the whole file.
enum class RecordRead { kRecord, kEnd, kDamaged };

// kEnd at the end of the file; a partial last record is reported.
RecordRead ReadRawRecord(std::FILE* file, const char* path, RotamerRecord* r) {
  unsigned char bytes[kRecordBytes];
  const size_t got = std::fread(bytes, 1, kRecordBytes, file);
  if (got == static_cast<size_t>(kRecordBytes)) {
    DecodeRecord(bytes, r);
    return RecordRead::kRecord;
  }
  if (got > 0) {
    WarnMsg(0, "Rotamer library file '%s' ends inside a record; its last %zu bytes are ignored",
            path, got);
  }
  return RecordRead::kEnd;
}

void SetBins(const double bins[4], RotamerRecord* r) {
  r->r1 = static_cast<int16_t>(bins[0]);
  r->r2 = static_cast<int16_t>(bins[1]);
  r->r3 = static_cast<int16_t>(bins[2]);
  r->r4 = static_cast<int16_t>(bins[3]);
}

// The residue name of a text record, at most kNameWidth characters; a longer
// word ends the reading.
bool ReadResidueName(std::FILE* file, const char* path, char name[kNameWidth + 1]) {
  if (std::fscanf(file, "%7s", name) != 1) return false;
  const int after = std::fgetc(file);
  if (after != EOF && !std::isspace(after)) {
    WarnMsg(0,
            "Rotamer library file '%s': residue name '%s...' is longer than %d characters; "
            "reading stops",
            path, name, kNameWidth);
    return false;
  }
  return true;
}

// --- Text fields --------------------------------------------------------------

// Every number of a text record is one whole decimal word: a hexadecimal
// number, an infinity or NaN, a value that overflows, or a word with text
// after its digits is damage, where a scanf conversion would take it or
// take part of it.
enum class FieldKind { kReal, kCount, kShort, kInteger };

struct TextField {
  const char* name;
  FieldKind kind;
};

constexpr TextField kBbdepFields[] = {
    {"phi", FieldKind::kReal},    {"psi", FieldKind::kReal},         {"count", FieldKind::kCount},
    {"r1", FieldKind::kShort},    {"r2", FieldKind::kShort},         {"r3", FieldKind::kShort},
    {"r4", FieldKind::kShort},    {"probability", FieldKind::kReal}, {"chi1", FieldKind::kReal},
    {"chi2", FieldKind::kReal},   {"chi3", FieldKind::kReal},        {"chi4", FieldKind::kReal},
    {"sigma1", FieldKind::kReal}, {"sigma2", FieldKind::kReal},      {"sigma3", FieldKind::kReal},
    {"sigma4", FieldKind::kReal},
};

constexpr TextField kBbindFields[] = {
    {"r1", FieldKind::kShort},        {"r2", FieldKind::kShort},
    {"r3", FieldKind::kShort},        {"r4", FieldKind::kShort},
    {"field 6", FieldKind::kInteger}, {"count", FieldKind::kInteger},
    {"percentage", FieldKind::kReal}, {"field 9", FieldKind::kReal},
    {"field 10", FieldKind::kReal},   {"field 11", FieldKind::kReal},
    {"chi1", FieldKind::kReal},       {"sigma1", FieldKind::kReal},
    {"chi2", FieldKind::kReal},       {"sigma2", FieldKind::kReal},
    {"chi3", FieldKind::kReal},       {"sigma3", FieldKind::kReal},
    {"chi4", FieldKind::kReal},       {"sigma4", FieldKind::kReal},
};

constexpr int kWordSize = 64;

// The next white-space delimited word; false at the end of the file. A word
// too long for the buffer is cut and marked with "...", so that it never
// reads as a number.
bool ReadWord(std::FILE* file, char word[kWordSize]) {
  if (std::fscanf(file, "%63s", word) != 1) return false;
  int c = std::fgetc(file);
  if (c == EOF || std::isspace(c)) return true;
  while (c != EOF && !std::isspace(c)) c = std::fgetc(file);
  std::memcpy(word + kWordSize - 4, "...", 4);
  return true;
}

bool ReadIntegerWord(const char* word, long lowest, long highest, double* value) {
  const char* digits = word[0] == '-' || word[0] == '+' ? word + 1 : word;
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(word, &end, 10);
  if (*end != '\0' || errno == ERANGE || number < lowest || number > highest) return false;
  *value = static_cast<double>(number);
  return true;
}

// A field's value: reals in single precision, widened, as the library
// files have always been read.
bool ReadField(FieldKind kind, const char* word, double* value) {
  switch (kind) {
    case FieldKind::kReal: {
      float real;
      if (!ReadDecimalWord(word, &real)) return false;
      *value = real;
      return true;
    }
    case FieldKind::kCount:
      return ReadIntegerWord(word, 0, UINT32_MAX, value);
    case FieldKind::kShort:
      return ReadIntegerWord(word, INT16_MIN, INT16_MAX, value);
    case FieldKind::kInteger:
      return ReadIntegerWord(word, INT32_MIN, INT32_MAX, value);
  }
  return false;
}

// Text record number `record`: its residue name, then its fields. kEnd at
// the end of the records, and after a warning when the file ends inside
// the record.
template <size_t N>
RecordRead ReadTextRecord(std::FILE* file, const char* path, unsigned record,
                          const TextField (&fields)[N], char name[kNameWidth + 1],
                          double (&values)[N]) {
  if (!ReadResidueName(file, path, name)) return RecordRead::kEnd;
  for (size_t k = 0; k < N; ++k) {
    char word[kWordSize];
    if (!ReadWord(file, word)) {
      WarnMsg(0, "Rotamer library file '%s' ends inside record %u; the record is ignored", path,
              record);
      return RecordRead::kEnd;
    }
    if (!ReadField(fields[k].kind, word, &values[k])) {
      ErrorMsg(0, "Bad %s '%s' in record %u of rotamer library file '%s'", fields[k].name, word,
               record, path);
      return RecordRead::kDamaged;
    }
  }
  return RecordRead::kRecord;
}

// Chis and sigmas of a text record, from degrees.
void SetAnglesFromDegrees(const double chi[4], const double sigma[4], RotamerRecord* r) {
  double* const chis[] = {&r->chi1, &r->chi2, &r->chi3, &r->chi4};
  double* const sigmas[] = {&r->sigma1, &r->sigma2, &r->sigma3, &r->sigma4};
  for (int k = 0; k < 4; ++k) {
    *chis[k] = chi[k] * kDegreesToRadians;
    *sigmas[k] = sigma[k] * kDegreesToRadians;
  }
}

// Name, phi, psi, count, r1..r4, probability, chi1..chi4, sigma1..sigma4.
RecordRead ReadBbdepText(std::FILE* file, const char* path, unsigned record, RotamerRecord* r) {
  char name[kNameWidth + 1];
  double v[std::size(kBbdepFields)];
  const RecordRead read = ReadTextRecord(file, path, record, kBbdepFields, name, v);
  if (read != RecordRead::kRecord) return read;
  *r = RotamerRecord{};
  r->type = ResidueTypeFromName(name);
  r->phi = v[0] * kDegreesToRadians;
  r->psi = v[1] * kDegreesToRadians;
  r->count = static_cast<uint32_t>(v[2]);
  SetBins(v + 3, r);
  r->probability = v[7];
  r->probabilityEnergy = ProbabilityEnergy(r->probability);
  SetAnglesFromDegrees(v + 8, v + 12, r);
  return RecordRead::kRecord;
}

// Name, r1..r4, a number not used, count, percentage, three numbers not
// used, then chi1, sigma1, ..., chi4, sigma4.
RecordRead ReadBbindText(std::FILE* file, const char* path, unsigned record, RotamerRecord* r) {
  char name[kNameWidth + 1];
  double v[std::size(kBbindFields)];
  const RecordRead read = ReadTextRecord(file, path, record, kBbindFields, name, v);
  if (read != RecordRead::kRecord) return read;
  *r = RotamerRecord{};
  // Kept in single precision: exactly 5 % then passes a 0.05 cut-off.
  r->probability = static_cast<float>(v[6] * 0.01);
  r->type = ResidueTypeFromName(name);
  r->count = static_cast<uint32_t>(static_cast<int32_t>(v[5]));
  SetBins(v, r);
  r->probabilityEnergy = ProbabilityEnergy(r->probability);
  const double chi[4] = {v[10], v[12], v[14], v[16]};
  const double sigma[4] = {v[11], v[13], v[15], v[17]};
  SetAnglesFromDegrees(chi, sigma, r);
  return RecordRead::kRecord;
}

RecordRead ReadBbdepRecord(std::FILE* file, const char* path, Form form, unsigned record,
                           RotamerRecord* r) {
  return form == Form::kText ? ReadBbdepText(file, path, record, r) : ReadRawRecord(file, path, r);
}

// --- Checks of each record ----------------------------------------------------

// The first field of a record that no library holds: a probability outside
// 0..1, or an energy, chi or spread that is not finite (a damaged ".bin" or
// dump file; one NaN would reach every energy sum over its category). phi
// and psi are left to the index test. Null for a sound record.
const char* DamagedField(const RotamerRecord& r, bool storedRelativeEnergy) {
  if (!(r.probability >= 0.0 && r.probability <= 1.0)) return "probability";
  if (storedRelativeEnergy && !std::isfinite(r.relativeEnergy)) return "relative energy";
  if (!std::isfinite(r.probabilityEnergy)) return "probability energy";
  const double angles[] = {r.chi1, r.chi2, r.chi3, r.chi4, r.sigma1, r.sigma2, r.sigma3, r.sigma4};
  const char* const names[] = {"chi1",   "chi2",   "chi3",   "chi4",
                               "sigma1", "sigma2", "sigma3", "sigma4"};
  for (int k = 0; k < 8; ++k) {
    if (!std::isfinite(angles[k])) return names[k];
  }
  return nullptr;
}

// False after reporting a damaged record.
bool SoundRecord(const RotamerRecord& r, bool storedRelativeEnergy, unsigned record,
                 const char* path) {
  const char* field = DamagedField(r, storedRelativeEnergy);
  if (field == nullptr) return true;
  ErrorMsg(0, "Bad %s in record %u of rotamer library file '%s'", field, record, path);
  return false;
}

// Only records of the 20 amino acids (with a cell for both torsions in the
// backbone-dependent library) have a place in the indexes.
bool HasIndexPlace(const RotamerRecord& r, bool bbdep) {
  if (r.type < 0 || r.type >= kAminoAcidCount) return false;
  return !bbdep || (AngleCell(r.phi) >= 0 && AngleCell(r.psi) >= 0);
}

void ReportSkipped(const char* path, unsigned skipped) {
  if (skipped > 0) {
    WarnMsg(0,
            "Rotamer library file '%s': %u records of a residue type outside 0..19 or "
            "without a torsion cell skipped",
            path, skipped);
  }
}

void ReportFull(const char* path, unsigned capacity) {
  WarnMsg(0, "Rotamer library file '%s' holds more than %u records; reading stops", path, capacity);
}

// --- Categories and cut-offs --------------------------------------------------

// Running category of a read: number, rank counter, cumulative probability of
// the records read in it so far, and the reference probability.
struct CategoryRun {
  unsigned category = 0;
  int rank = 0;
  double cumulative = 0.0;
  double reference = 0.0;
};

bool SameBbdepCategory(const RotamerRecord& a, const RotamerRecord& b) {
  return a.type == b.type && a.phi == b.phi && a.psi == b.psi;
}

// Numbers the record against the last record kept (none while kept is 0).
void EnterCategory(RotamerRecord* r, const RotamerRecord* lastKept, unsigned kept, bool bbdep,
                   CategoryRun* run) {
  const bool same =
      lastKept != nullptr && (bbdep ? SameBbdepCategory(*r, *lastKept) : r->type == lastKept->type);
  if (lastKept == nullptr) {
    run->reference = r->probability;
    ++run->rank;
  } else if (same) {
    ++run->rank;
  } else {
    ++run->category;
    run->rank = 1;
    if (bbdep) run->cumulative = 0.0;
    run->reference = r->probability;
  }
  r->index = kept;
  r->category = run->category;
  r->rank = static_cast<int16_t>(run->rank);
  r->relativeEnergy = RelativeEnergy(r->probability, run->reference);
}

// The records of a text or raw-record file, numbered and cut; false after
// a damaged record.
bool ReadBbdepCategorised(std::FILE* file, const char* path, Form form, double cutOff,
                          RotamerRecord* table, unsigned* count) {
  CategoryRun run;
  unsigned kept = 0;
  unsigned skipped = 0;
  unsigned record = 0;
  RotamerRecord r;
  RecordRead read;
  while ((read = ReadBbdepRecord(file, path, form, ++record, &r)) == RecordRead::kRecord) {
    if (!SoundRecord(r, false, record, path)) return false;
    if (!HasIndexPlace(r, true)) {
      ++skipped;
      continue;
    }
    EnterCategory(&r, kept > 0 ? &table[kept - 1] : nullptr, kept, true, &run);
    const bool keep = run.cumulative < cutOff || r.type == kCysteine;
    run.cumulative += r.probability;
    if (!keep) continue;
    if (kept == kBbdepCapacity) {
      ReportFull(path, kBbdepCapacity);
      break;
    }
    table[kept++] = r;
  }
  ReportSkipped(path, skipped);
  *count = kept;
  return read != RecordRead::kDamaged;
}

// The records of a dump as they stand; false after a damaged record.
bool ReadBbdepDump(std::FILE* file, const char* path, RotamerRecord* table, unsigned* count) {
  unsigned held = 0;
  unsigned skipped = 0;
  unsigned record = 0;
  RotamerRecord r;
  while (ReadRawRecord(file, path, &r) == RecordRead::kRecord) {
    if (!SoundRecord(r, true, ++record, path)) return false;
    if (!HasIndexPlace(r, true)) {
      ++skipped;
      continue;
    }
    if (held == kBbdepCapacity) {
      ReportFull(path, kBbdepCapacity);
      break;
    }
    table[held++] = r;
  }
  ReportSkipped(path, skipped);
  *count = held;
  return true;
}

void ReportBbindSkip(const RotamerRecord& r) {
  WarnMsg(2, "Skipping bbind rotamer %s  %hd %hd %hd %hd == %f", ResidueNameFromTypeStatic(r.type),
          r.r1, r.r2, r.r3, r.r4, r.probability);
}

// The records of a backbone-independent file, numbered and cut; false
// after a damaged record.
bool ReadBbindRecords(std::FILE* file, const char* path, double cutOff, RotamerRecord* table,
                      unsigned* count) {
  CategoryRun run;
  unsigned kept = 0;
  unsigned skipped = 0;
  unsigned record = 0;
  RotamerRecord r;
  RecordRead read;
  while ((read = ReadBbindText(file, path, ++record, &r)) == RecordRead::kRecord) {
    if (!SoundRecord(r, false, record, path)) return false;
    if (!HasIndexPlace(r, false)) {
      ++skipped;
      continue;
    }
    EnterCategory(&r, kept > 0 ? &table[kept - 1] : nullptr, kept, false, &run);
    if (r.probability < cutOff) {
      ReportBbindSkip(r);
      continue;
    }
    if (kept == kBbindCapacity) {
      ReportFull(path, kBbindCapacity);
      break;
    }
    table[kept++] = r;
  }
  ReportSkipped(path, skipped);
  *count = kept;
  return read != RecordRead::kDamaged;
}

// A read error (a directory given as the path, a failing disk) ends the
// records like the end of the file would; it must not pass for one.
bool ReadToTheEnd(std::FILE* file, const char* kind, const char* path) {
  if (std::ferror(file) == 0) return true;
  ErrorMsg(0, "Failed to read %s file '%s'", kind, path);
  return false;
}

// --- Dump, indexes and checks -------------------------------------------------

struct OutputFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A dump cut short by a full disk would later load as a smaller library
// without a word, so what was written of it goes; only a regular file is
// removed (the path may name a device).
void RemovePartialDump(const char* dumpPath) {
  struct stat info;
  if (stat(dumpPath, &info) == 0 && S_ISREG(info.st_mode)) std::remove(dumpPath);
}

// Every record in table order with its position as index; false after
// reporting a dump that cannot be opened or written.
bool WriteDump(const char* dumpPath, const RotamerRecord* table, unsigned count) {
  std::unique_ptr<std::FILE, OutputFileCloser> out(std::fopen(dumpPath, "wb"));
  if (!out) {
    ErrorMsg(0, "Failed to open BB dependant rotamer library dump file '%s' - %s", dumpPath,
             UnknownErrorText());
    return false;
  }
  InfoMsg(0, "Dumping BB dependant rotamer library file '%s'", dumpPath);
  unsigned char bytes[kRecordBytes];
  bool written = true;
  for (unsigned i = 0; i < count && written; ++i) {
    EncodeRecord(table[i], i, bytes);
    written = std::fwrite(bytes, 1, kRecordBytes, out.get()) == static_cast<size_t>(kRecordBytes);
  }
  // Buffered records reach the disk only at the close.
  written = std::fclose(out.release()) == 0 && written;
  if (written) return true;
  ErrorMsg(0, "Failed to write BB dependant rotamer library dump file '%s'", dumpPath);
  RemovePartialDump(dumpPath);
  return false;
}

// Calls visit(first, last) for every run of equal category numbers.
template <typename Visit>
void ForEachCategory(const RotamerRecord* table, unsigned count, Visit visit) {
  unsigned first = 0;
  for (unsigned i = 1; i <= count; ++i) {
    if (i == count || table[i].category != table[first].category) {
      visit(first, i - 1);
      first = i;
    }
  }
}

void BuildBbdepIndex(LibraryState& s) {
  for (auto& type : s.bbdepIndex) {
    for (auto& row : type) {
      for (Range& cell : row) cell = Range{};
    }
  }
  ForEachCategory(s.bbdep.get(), s.bbdepCount, [&s](unsigned first, unsigned last) {
    const RotamerRecord& r = s.bbdep[first];
    s.bbdepIndex[r.type][AngleCell(r.phi)][AngleCell(r.psi)] = Range{first, last};
  });
}

void BuildBbindIndex(LibraryState& s) {
  for (Range& entry : s.bbindIndex) entry = Range{};
  ForEachCategory(s.bbind.get(), s.bbindCount, [&s](unsigned first, unsigned last) {
    s.bbindIndex[s.bbind[first].type] = Range{first, last};
  });
}

int CheckBbdepCells(const LibraryState& s) {
  int result = 1;
  for (int type = kAminoAcidCount - 1; type >= 1; --type) {
    if (type == kAlanine) continue;
    for (int a = kAngleCells - 1; a >= 0; --a) {
      for (int b = kAngleCells - 1; b >= 0; --b) {
        if (s.bbdepIndex[type][a][b].last != kNoRecord) continue;
        WarnMsg(0, "No rotamer for %s [%4d][%4d]", ResidueNameFromTypeStatic(type), a * 10 - 180,
                b * 10 - 180);
        result = 0;
      }
    }
  }
  return result;
}

int CheckBbindTypes(const LibraryState& s) {
  int result = 1;
  for (int type = kAminoAcidCount - 1; type >= 1; --type) {
    if (type == kAlanine || s.bbindIndex[type].last != kNoRecord) continue;
    WarnMsg(0, "No rotamer for %s", ResidueNameFromTypeStatic(type));
    result = 0;
  }
  return result;
}

// Categories of a computed table: its last category number + 1, which
// counts the categories that the cut-off emptied too.
unsigned CategoryCount(const RotamerRecord* table, unsigned count) {
  return count > 0 ? table[count - 1].category + 1 : 0;
}

// Categories of a dump: the runs of equal category numbers that it holds.
// Its numbers are as the file gives them, so the last one + 1 may count
// nothing (0xFFFFFFFF + 1 is 0).
unsigned CategoryRuns(const RotamerRecord* table, unsigned count) {
  unsigned runs = 0;
  ForEachCategory(table, count, [&runs](unsigned, unsigned) { ++runs; });
  return runs;
}

bool ValidType(ResidueType type) { return type >= 0 && type < kAminoAcidCount; }

Range BbdepRange(ResidueType type, double phi, double psi) {
  const int a = AngleCell(phi);
  const int b = AngleCell(psi);
  if (!ValidType(type) || a < 0 || b < 0) return Range{};
  return State().bbdepIndex[type][a][b];
}

Range BbindRange(ResidueType type) { return ValidType(type) ? State().bbindIndex[type] : Range{}; }

}  // namespace

int LibraryRotamersOfType(ResidueType type) { return ValidType(type) ? kRotamersPerType[type] : 0; }

int AngleCell(double angle) {
  const double cell = (angle + kCellOffset) * kCellsPerRadian;
  if (!(cell > -1.0)) return -1;  // below -195 degrees, or NaN
  if (cell >= kAngleCells) return 0;
  return static_cast<int>(cell);
}

const char* BbdepLibraryPath() {
  LibraryState& s = State();
  if (!s.bbdepPathKnown) {
    const char* dump = std::getenv("BBDEP_ROTAMER_LIBRARY_DUMP");
    if (dump != nullptr && s.dumpAllowed != 0) {
      s.bbdepPath = dump;
      s.dumpMode = 1;
    } else {
      s.bbdepPath = DefaultDataPath("BBDEP_ROTAMER_LIBRARY", "potentials/bbdep02.sortlib.bin");
    }
    s.bbdepPathKnown = true;
  }
  return s.bbdepPath.c_str();
}

const char* BbindLibraryPath() {
  LibraryState& s = State();
  if (!s.bbindPathKnown) {
    s.bbindPath = DefaultDataPath("BBIND_ROTAMER_LIBRARY", "potentials/bbind02.sortlib");
    s.bbindPathKnown = true;
  }
  return s.bbindPath.c_str();
}

void DisallowRotamerLibraryDump() { State().dumpAllowed = 0; }

void ResetRotamerLibraries() {
  LibraryState& s = State();
  s.bbdep.reset();
  s.bbdepCount = 0;
  s.bbind.reset();
  s.bbindCount = 0;
  std::fill(&s.bbdepIndex[0][0][0], &s.bbdepIndex[0][0][0] + sizeof s.bbdepIndex / sizeof(Range),
            Range{});
  std::fill(std::begin(s.bbindIndex), std::end(s.bbindIndex), Range{});
  s.bbdepPath.clear();
  s.bbindPath.clear();
  s.bbdepPathKnown = s.bbindPathKnown = false;
  s.dumpAllowed = 1;
  s.dumpMode = 0;
}

int ReadBbdepRotamerLibrary(const char* path, double cutOff, const char* dumpPath) {
  if (path == nullptr) path = BbdepLibraryPath();
  const char* kind = "BB dependant rotamer library";
  InputFile file = OpenDataFile(path, kind);
  if (!file) return 0;
  LibraryState& s = State();
  // Read into a table of its own, so that a refused file keeps the library
  // in force (and the record pointers into it valid).
  std::unique_ptr<RotamerRecord[]> table = AllocateTable(kBbdepCapacity);
  const Form form = s.dumpMode != 0         ? Form::kDump
                    : IsRawRecordPath(path) ? Form::kRaw
                                            : Form::kText;
  unsigned count = 0;
  const bool read = form == Form::kDump
                        ? ReadBbdepDump(file.get(), path, table.get(), &count)
                        : ReadBbdepCategorised(file.get(), path, form, cutOff, table.get(), &count);
  if (!read || !ReadToTheEnd(file.get(), kind, path)) return 0;
  file.reset();
  s.bbdep = std::move(table);
  s.bbdepCount = count;
  ProgressMsg(0, "Successfully read %u bbdep rotamers (%u categories)", s.bbdepCount,
              form == Form::kDump ? CategoryRuns(s.bbdep.get(), s.bbdepCount)
                                  : CategoryCount(s.bbdep.get(), s.bbdepCount));
  EndProgressLine();
  const bool dumped = dumpPath == nullptr || WriteDump(dumpPath, s.bbdep.get(), s.bbdepCount);
  BuildBbdepIndex(s);
  const int cells = s.dumpMode != 0 ? 1 : CheckBbdepCells(s);
  return dumped ? cells : 0;
}

int ReadBbindRotamerLibrary(const char* path, double cutOff) {
  if (path == nullptr) path = BbindLibraryPath();
  const char* kind = "BB indepenadant rotamer library";
  InputFile file = OpenDataFile(path, kind);
  if (!file) return 0;
  LibraryState& s = State();
  std::unique_ptr<RotamerRecord[]> table = AllocateTable(kBbindCapacity);
  unsigned count = 0;
  if (!ReadBbindRecords(file.get(), path, cutOff, table.get(), &count) ||
      !ReadToTheEnd(file.get(), kind, path)) {
    return 0;
  }
  file.reset();
  s.bbind = std::move(table);
  s.bbindCount = count;
  InfoMsg(0, "Successfully read %u bbind rotamers", s.bbindCount);
  BuildBbindIndex(s);
  return CheckBbindTypes(s);
}

bool RotamerLibraryMissing(bool bbdep) { return bbdep ? !State().bbdep : !State().bbind; }

RotamerRecord* BbdepRotamer(unsigned i) {
  LibraryState& s = State();
  return i < s.bbdepCount ? &s.bbdep[i] : nullptr;
}

RotamerRecord* BbindRotamer(unsigned i) {
  LibraryState& s = State();
  return i < s.bbindCount ? &s.bbind[i] : nullptr;
}

RotamerRecord* LibraryRotamer(unsigned i, bool bbdep) {
  return bbdep ? BbdepRotamer(i) : BbindRotamer(i);
}

unsigned BbdepRotamerCount() { return State().bbdepCount; }
unsigned BbindRotamerCount() { return State().bbindCount; }

unsigned BbindFirstRotamer(ResidueType type) { return BbindRange(type).first; }
unsigned BbindLastRotamer(ResidueType type) { return BbindRange(type).last; }

unsigned BbdepFirstRotamer(ResidueType type, double phi, double psi) {
  return BbdepRange(type, phi, psi).first;
}

unsigned BbdepLastRotamer(ResidueType type, double phi, double psi) {
  return BbdepRange(type, phi, psi).last;
}

}  // namespace pelorvaine

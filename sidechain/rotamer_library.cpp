// Rotamer libraries: readers of the text, raw-record (".bin") and dump forms,
// categories, cut-offs, the type and (phi, psi) cell indexes, and lookups.
#include "sidechain/rotamer_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

// False at the end of the file; a partial last record is reported.
bool ReadRawRecord(std::FILE* file, const char* path, RotamerRecord* r) {
  unsigned char bytes[kRecordBytes];
  const size_t got = std::fread(bytes, 1, kRecordBytes, file);
  if (got == static_cast<size_t>(kRecordBytes)) {
    DecodeRecord(bytes, r);
    return true;
  }
  if (got > 0) {
    WarnMsg(0, "Rotamer library file '%s' ends inside a record; its last %zu bytes are ignored",
            path, got);
  }
  return false;
}

// Chis and sigmas of a text record, from degrees.
void SetAnglesFromDegrees(const float chi[4], const float sigma[4], RotamerRecord* r) {
  double* const chis[] = {&r->chi1, &r->chi2, &r->chi3, &r->chi4};
  double* const sigmas[] = {&r->sigma1, &r->sigma2, &r->sigma3, &r->sigma4};
  for (int k = 0; k < 4; ++k) {
    *chis[k] = chi[k] * kDegreesToRadians;
    *sigmas[k] = sigma[k] * kDegreesToRadians;
  }
}

void SetBins(const short bins[4], RotamerRecord* r) {
  r->r1 = bins[0];
  r->r2 = bins[1];
  r->r3 = bins[2];
  r->r4 = bins[3];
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

// "%s %f %f %u %hd %hd %hd %hd %f %f %f %f %f %f %f %f %f"
bool ReadBbdepText(std::FILE* file, const char* path, RotamerRecord* r) {
  char name[kNameWidth + 1];
  if (!ReadResidueName(file, path, name)) return false;
  float phi, psi, p, chi[4], sigma[4];
  unsigned count;
  short bins[4];
  if (std::fscanf(file, "%f %f %u %hd %hd %hd %hd %f %f %f %f %f %f %f %f %f", &phi, &psi, &count,
                  &bins[0], &bins[1], &bins[2], &bins[3], &p, &chi[0], &chi[1], &chi[2], &chi[3],
                  &sigma[0], &sigma[1], &sigma[2], &sigma[3]) != 16) {
    return false;
  }
  *r = RotamerRecord{};
  r->type = ResidueTypeFromName(name);
  r->phi = phi * kDegreesToRadians;
  r->psi = psi * kDegreesToRadians;
  r->count = count;
  SetBins(bins, r);
  r->probability = p;
  r->probabilityEnergy = ProbabilityEnergy(r->probability);
  SetAnglesFromDegrees(chi, sigma, r);
  return true;
}

// "%s %hd %hd %hd %hd %d %d %f %f %f %f %f %f %f %f %f %f %f %f"
bool ReadBbindText(std::FILE* file, const char* path, RotamerRecord* r) {
  char name[kNameWidth + 1];
  if (!ReadResidueName(file, path, name)) return false;
  short bins[4];
  int unused, count;
  float percent, skip[3], chi[4], sigma[4];
  if (std::fscanf(file, "%hd %hd %hd %hd %d %d %f %f %f %f %f %f %f %f %f %f %f %f", &bins[0],
                  &bins[1], &bins[2], &bins[3], &unused, &count, &percent, &skip[0], &skip[1],
                  &skip[2], &chi[0], &sigma[0], &chi[1], &sigma[1], &chi[2], &sigma[2], &chi[3],
                  &sigma[3]) != 18) {
    return false;
  }
  *r = RotamerRecord{};
  // Kept in single precision: exactly 5 % then passes a 0.05 cut-off.
  const auto probability = static_cast<float>(percent * 0.01);
  r->probability = probability;
  r->type = ResidueTypeFromName(name);
  r->count = static_cast<uint32_t>(count);
  SetBins(bins, r);
  r->probabilityEnergy = ProbabilityEnergy(r->probability);
  SetAnglesFromDegrees(chi, sigma, r);
  return true;
}

bool ReadBbdepRecord(std::FILE* file, const char* path, Form form, RotamerRecord* r) {
  return form == Form::kText ? ReadBbdepText(file, path, r) : ReadRawRecord(file, path, r);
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

unsigned ReadBbdepCategorised(std::FILE* file, const char* path, Form form, double cutOff,
                              RotamerRecord* table) {
  CategoryRun run;
  unsigned kept = 0;
  unsigned skipped = 0;
  RotamerRecord r;
  while (ReadBbdepRecord(file, path, form, &r)) {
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
  return kept;
}

unsigned ReadBbdepDump(std::FILE* file, const char* path, RotamerRecord* table) {
  unsigned count = 0;
  unsigned skipped = 0;
  RotamerRecord r;
  while (ReadRawRecord(file, path, &r)) {
    if (!HasIndexPlace(r, true)) {
      ++skipped;
      continue;
    }
    if (count == kBbdepCapacity) {
      ReportFull(path, kBbdepCapacity);
      break;
    }
    table[count++] = r;
  }
  ReportSkipped(path, skipped);
  return count;
}

void ReportBbindSkip(const RotamerRecord& r) {
  WarnMsg(2, "Skipping bbind rotamer %s  %hd %hd %hd %hd == %f", ResidueNameFromTypeStatic(r.type),
          r.r1, r.r2, r.r3, r.r4, r.probability);
}

unsigned ReadBbindRecords(std::FILE* file, const char* path, double cutOff, RotamerRecord* table) {
  CategoryRun run;
  unsigned kept = 0;
  unsigned skipped = 0;
  RotamerRecord r;
  while (ReadBbindText(file, path, &r)) {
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
  return kept;
}

// --- Dump, indexes and checks -------------------------------------------------

struct OutputFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void WriteDump(const char* dumpPath, const RotamerRecord* table, unsigned count) {
  std::unique_ptr<std::FILE, OutputFileCloser> out(std::fopen(dumpPath, "wb"));
  if (!out) {
    ErrorMsg(0, "Failed to open BB dependant rotamer library file '%s' - %s", dumpPath,
             UnknownErrorText());
    return;
  }
  InfoMsg(0, "Dumping BB dependant rotamer library file '%s'", dumpPath);
  unsigned char bytes[kRecordBytes];
  for (unsigned i = 0; i < count; ++i) {
    EncodeRecord(table[i], i, bytes);
    if (std::fwrite(bytes, 1, kRecordBytes, out.get()) != static_cast<size_t>(kRecordBytes)) {
      AbendMsg("File write error");
    }
  }
  // Buffered records reach the disk only here.
  if (std::fclose(out.release()) != 0) AbendMsg("File write error");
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

unsigned CategoryCount(const RotamerRecord* table, unsigned count) {
  return count > 0 ? table[count - 1].category + 1 : 0;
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
  InputFile file = OpenDataFile(path, "BB dependant rotamer library");
  if (!file) return 0;
  LibraryState& s = State();
  s.bbdep.reset();
  s.bbdepCount = 0;
  s.bbdep = AllocateTable(kBbdepCapacity);
  const Form form = s.dumpMode != 0         ? Form::kDump
                    : IsRawRecordPath(path) ? Form::kRaw
                                            : Form::kText;
  s.bbdepCount = form == Form::kDump
                     ? ReadBbdepDump(file.get(), path, s.bbdep.get())
                     : ReadBbdepCategorised(file.get(), path, form, cutOff, s.bbdep.get());
  file.reset();
  ProgressMsg(0, "Successfully read %u bbdep rotamers (%u categories)", s.bbdepCount,
              CategoryCount(s.bbdep.get(), s.bbdepCount));
  EndProgressLine();
  if (dumpPath != nullptr) WriteDump(dumpPath, s.bbdep.get(), s.bbdepCount);
  BuildBbdepIndex(s);
  if (s.dumpMode != 0) return 1;
  return CheckBbdepCells(s);
}

int ReadBbindRotamerLibrary(const char* path, double cutOff) {
  if (path == nullptr) path = BbindLibraryPath();
  InputFile file = OpenDataFile(path, "BB indepenadant rotamer library");
  if (!file) return 0;
  LibraryState& s = State();
  s.bbind.reset();
  s.bbindCount = 0;
  s.bbind = AllocateTable(kBbindCapacity);
  s.bbindCount = ReadBbindRecords(file.get(), path, cutOff, s.bbind.get());
  file.reset();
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

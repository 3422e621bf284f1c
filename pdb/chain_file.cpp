// The program's own chain files: binary chain files (".bin", a full form
// with torsions and a short backbone form) and compressed chain files
// (".pz2", a text header and a bzip2 stream of fixed-width atom records).
#include "pdb/chain_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/chain_file_layout.h"
#include "pdb/compressed_input.h"
#include "pdb/fixed_fields.h"
#include "pdb/names.h"
#include "support/logger.h"
#include "support/strings.h"

namespace pelorvaine {

namespace {

namespace layout = chain_file_layout;

// Why a record's coordinates cannot be used, judged as the text reader
// judges its fields; null when they can.
template <typename Real>
const char* CoordinateFault(const Real xyz[3]) {
  if (!layout::AllFinite(xyz)) return "Non-finite coordinate";
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(xyz[k]) >= kLargestCoordinate) return "Coordinate out of range";
  }
  return nullptr;
}

// --- Binary chain files -------------------------------------------------------

// Skips by reading, so that standard input and pipes work as files do; a
// skip that runs into the end of the file leaves nothing to read. False on
// a read error.
bool SkipBytes(std::FILE* stream, std::size_t count) {
  unsigned char scratch[4096];
  while (count > 0) {
    const std::size_t piece = std::min(count, sizeof scratch);
    const std::size_t got = std::fread(scratch, 1, piece, stream);
    if (got < piece) return std::ferror(stream) == 0;
    count -= got;
  }
  return true;
}

// A byte of text: printable ASCII, tab or line end. No binary chain file
// begins with two of them: its first word is the full form's header (-100)
// or the first record's residue type (0 to 27), both big-endian.
bool IsTextByte(unsigned char c) {
  return (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\n' || c == '\r';
}

// Reads one binary chain file; `chain` receives the atoms. 1 on success
// (the chain may still hold no residue), 0 after a reported failure.
int ReadBinaryRecords(const char* path, std::FILE* stream, const unsigned char head[2],
                      unsigned first, unsigned last, std::vector<BinaryResidueInfo>* info,
                      Chain& chain) {
  const bool full = layout::GetInt16(head) == layout::kFullFormHeader;
  const std::size_t size = layout::RecordSize(full);
  unsigned char record[layout::kFullRecordSize];
  // The backbone form has no header: the two bytes read belong to record 0.
  std::size_t pending = 0;
  if (!full) {
    std::memcpy(record, head, 2);
    pending = 2;
  }
  if (first > 0) {
    if (!SkipBytes(stream, first * size - pending)) {
      ErrorMsg(0, "Failed to skip to record %u of binary chain file '%s'", first, path);
      return 0;
    }
    pending = 0;
  }

  bool lastRead = false;
  for (unsigned index = first;; ++index) {
    if (last != 0 && index > last) break;
    const std::size_t got = std::fread(record + pending, 1, size - pending, stream);
    if (got < size - pending) {
      // A file cut inside a record lost data: refuse it rather than return
      // a shorter chain as if it were whole.
      if (pending + got > 0) {
        ErrorMsg(0, "Binary chain file '%s' ends inside record %u", path, index);
        return 0;
      }
      break;
    }
    pending = 0;
    lastRead = index == last;

    const int16_t type = layout::GetInt16(record);
    // Any other number is a damaged record, not a residue of unknown type.
    if (type < kUnknownResidueType || type >= kResidueTypeCount) {
      ErrorMsg(0, "Residue type %d out of range in '%s' at record %u", type, path, index);
      return 0;
    }
    char residueName[4];
    ResidueNameFromType(type, residueName);
    const short residueNumber = full ? layout::GetInt16(record + layout::kResidueNumberOffset)
                                     : static_cast<short>(index + 1);
    const int atoms = layout::RecordAtomCount(full, type);
    for (int k = 0; k < atoms; ++k) {
      const unsigned char* at = record + layout::kAtomsOffset + layout::kAtomSize * k;
      const float xyz[3] = {layout::GetFloat(at), layout::GetFloat(at + 4),
                            layout::GetFloat(at + 8)};
      if (const char* fault = CoordinateFault(xyz)) {
        ErrorMsg(0, "%s in '%s' at record %u", fault, path, index);
        return 0;
      }
      chain.AppendAtom(
          new Atom(xyz, layout::kRecordAtoms[k].pdbName, residueName, residueNumber, ' '));
    }
    if (full && info != nullptr) {
      BinaryResidueInfo entry;
      entry.phi = layout::GetFloat(record + layout::kPhiOffset);
      entry.psi = layout::GetFloat(record + layout::kPsiOffset);
      entry.omega = layout::GetFloat(record + layout::kOmegaOffset);
      entry.ssCode = static_cast<char>(record[layout::kSsCodeOffset]);
      info->push_back(entry);
    }
  }
  // A range that the file does not hold to its last record is not read.
  if (last != 0 && !lastRead) {
    while (chain.firstAtom != nullptr) chain.DeleteAtom(chain.firstAtom);
  }
  return 1;
}

// --- Compressed chain files -----------------------------------------------------

// Reads the header line up to its line end, however long: the writer prints
// each term with "%f", so large values make long lines. The bzip2 stream
// starts right after the line end. False at end of input before any byte.
bool ReadHeaderLine(std::FILE* stream, std::string& line) {
  line.clear();
  int c = 0;
  while ((c = std::getc(stream)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty()) return false;
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Stores the header line's fields into the chain; false when it holds fewer
// fields than the layout has.
bool ParseChainHeader(const char* line, Chain& chain) {
  unsigned long number = 0;
  unsigned iterations = 0;
  unsigned refine = 0;
  float values[1 + layout::kHeaderTermCount] = {};
  const int fields = std::sscanf(
      line, "%lu:%u:%u:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f:%f", &number,
      &iterations, &refine, &values[0], &values[1], &values[2], &values[3], &values[4],
      &values[5], &values[6], &values[7], &values[8], &values[9], &values[10], &values[11],
      &values[12], &values[13], &values[14], &values[15], &values[16], &values[17], &values[18]);
  static_assert(layout::kHeaderFieldCount == 22, "the format above reads 22 fields");
  if (fields < layout::kHeaderFieldCount) return false;
  chain.chainNumber = static_cast<uint32_t>(number);
  chain.iterations = iterations;
  chain.refine = refine;
  chain.temperature = values[0];
  ChainStats& stats = ChainTotals(chain);
  stats.firstMask = 0;
  stats.secondMask = 0;
  for (int k = 0; k < layout::kHeaderTermCount; ++k) {
    const layout::HeaderTerm& term = layout::kHeaderTerms[k];
    stats.*term.value = values[k + 1];
    if (values[k + 1] != 0.0f) (term.secondMask ? stats.secondMask : stats.firstMask) |= term.bit;
  }
  return true;
}

// Reads up to three numbers from text the way "%8f%8f%8f" does: blanks are
// skipped, then a number of at most eight characters. Returns how many.
int ScanCoordinates(const char* text, std::size_t length, float xyz[3]) {
  std::size_t position = 0;
  int count = 0;
  for (; count < 3; ++count) {
    while (position < length && std::isspace(static_cast<unsigned char>(text[position]))) {
      ++position;
    }
    if (position >= length) break;
    char field[9];
    const std::size_t width = std::min<std::size_t>(8, length - position);
    std::memcpy(field, text + position, width);
    field[width] = '\0';
    char* end = nullptr;
    const float value = std::strtof(field, &end);
    if (end == field) break;
    xyz[count] = value;
    position += static_cast<std::size_t>(end - field);
  }
  return count;
}

enum class RecordResult { kAtom, kSkipped, kBadCoordinate };

// Appends the atom of one record; a coordinate that cannot be used is
// reported with the record's index.
RecordResult AppendAtomRecord(const char* record, const char* path, unsigned long index,
                              Chain& chain) {
  float xyz[3];
  if (ScanCoordinates(record + layout::kCoordinatesColumn,
                      layout::kAtomRecordSize - layout::kCoordinatesColumn, xyz) < 3) {
    WarnMsg(2, "Incorrect format in compressed data stream: %.34s", record);
    return RecordResult::kSkipped;
  }
  if (const char* fault = CoordinateFault(xyz)) {
    ErrorMsg(0, "%s in '%s' at record %lu", fault, path, index);
    return RecordResult::kBadCoordinate;
  }
  int type = FieldInteger(record, 2);
  if (type < 0 || type >= kResidueTypeCount) type = kUnknownResidueType;
  char name[5];
  std::memcpy(name, record + layout::kAtomNameColumn, 4);
  name[4] = '\0';
  char residueName[4];
  ResidueNameFromType(static_cast<ResidueType>(type), residueName);
  const auto residueNumber =
      static_cast<short>(FieldInteger(record + layout::kResidueNumberColumn, 4));
  Atom* atom = new Atom(xyz, name, residueName, residueNumber, ' ');
  atom->residueType = static_cast<ResidueType>(type);
  chain.AppendAtom(atom);
  return RecordResult::kAtom;
}

// Reads the header and the records of an open compressed chain file into
// the chain; false after a reported failure.
bool ReadCompressedRecords(const char* path, InputFile stream, Chain& chain) {
  std::string line;
  if (!ReadHeaderLine(stream.get(), line)) {
    ErrorMsg(0, "Failed to read data header");
    return false;
  }
  // The line itself is not shown: a file that is no chain file makes it
  // raw binary bytes.
  if (!ParseChainHeader(line.c_str(), chain)) {
    ErrorMsg(0,
             "Failed to read data header of compressed chain file '%s': its first line must "
             "hold %d fields separated by ':'",
             path, layout::kHeaderFieldCount);
    return false;
  }
  std::unique_ptr<CompressedInput> input = CompressedInput::AttachBzip2(std::move(stream));
  if (!input) {
    ErrorMsg(0, "Failed to open compressed data stream");
    return false;
  }
  char record[layout::kAtomRecordSize];
  unsigned long index = 0;
  // The read that delivers the last record also reports the end of the
  // stream: its bytes count like any other.
  for (;;) {
    const std::size_t got = input->Read(record, layout::kAtomRecordSize);
    if (got == layout::kAtomRecordSize) {
      if (AppendAtomRecord(record, path, index, chain) == RecordResult::kBadCoordinate) {
        return false;
      }
      ++index;
    }
    if (got < layout::kAtomRecordSize || input->status() != InputStatus::kOk) break;
  }
  if (input->status() != InputStatus::kEnd) {
    WarnMsg(1, "%s", input->errorText());
    ErrorMsg(0, "Failed to read compressed data stream");
    return false;
  }
  if (!input->Close()) {
    ErrorMsg(0, "Failed to close compressed data stream");
    return false;
  }
  return true;
}

}  // namespace

int ReadBinaryChainFile(const char* path, Chain** out, unsigned first, unsigned last,
                        std::vector<BinaryResidueInfo>* info) {
  *out = nullptr;
  if (info != nullptr) info->clear();
  InputFile stream = OpenInputFile(path);
  if (!stream) {
    ErrorMsg(0, "Failed to open binary chain file '%s' - %s", path, SystemErrorText(errno));
    return 0;
  }
  unsigned char head[2];
  if (std::fread(head, 1, 2, stream.get()) != 2) {
    ErrorMsg(0, "Failed to read header in binary chain file '%s'", path);
    return 0;
  }
  if (IsTextByte(head[0]) && IsTextByte(head[1])) {
    ErrorMsg(0,
             "Binary chain file '%s' holds text, not the binary chain records of a .bin file "
             "(a PDB text file needs another suffix)",
             path);
    return 0;
  }
  auto chain = std::make_unique<Chain>();
  const bool read = ReadBinaryRecords(path, stream.get(), head, first, last, info, *chain);
  stream.reset();
  const unsigned residues = read ? chain->ResidueCount(false) : 0;
  if (residues == 0) {
    if (info != nullptr) info->clear();
    return 0;
  }
  ReplaceString(chain->fileName, path);
  *out = chain.release();
  return static_cast<int>(residues);
}

int ReadCompressedChainFile(const char* path, Chain** out) {
  *out = nullptr;
  InputFile stream = OpenInputFile(path);
  if (!stream) {
    ErrorMsg(0, "Can't open input file '%s' - %s", path, SystemErrorText(errno));
    return 0;
  }
  auto chain = std::make_unique<Chain>();
  if (!ReadCompressedRecords(path, std::move(stream), *chain)) return 0;
  ReplaceString(chain->fileName, path);
  *out = chain.release();
  return 1;
}

}  // namespace pelorvaine

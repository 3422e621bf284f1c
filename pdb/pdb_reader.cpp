// Reading structure files into chains: the ATOM-record parser, the plain,
// gzip and bzip2 PDB text readers, the dispatcher by file suffix, model list
// files and the residue exclusion file.
#include "pdb/pdb_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/chain_file.h"
#include "pdb/compressed_input.h"
#include "pdb/containers.h"
#include "pdb/fixed_fields.h"
#include "support/logger.h"
#include "support/strings.h"

namespace pelorvaine {

namespace {

constexpr std::size_t kRecordColumns = 80;
// Records shorter than this (line end counted) hold no complete z field.
constexpr std::size_t kMinRecordLength = 54;
constexpr std::size_t kLineBufferSize = kRecordColumns + 1;
constexpr std::size_t kExclusionKeyLength = 5;

// Chunked scan of compressed text. A scan leaves at most 100 characters in
// the buffer, so the next chunk always fits.
constexpr std::size_t kChunkSize = 81;
constexpr std::size_t kScanBufferSize = 300;
constexpr std::size_t kScanDropThreshold = 101;
constexpr std::size_t kScanDropCount = 90;

using ExclusionKey = std::array<char, kExclusionKeyLength>;

struct ReaderState {
  std::vector<ExclusionKey> exclusions;  // only grows
};
ReaderState readerState;

enum class ParseResult { kRefused, kAccepted, kBadCoordinate, kHugeCoordinate, kNotDecimal };

// A record as 80 columns without its line end; missing columns are blanks.
// `full` tells whether the record, line end counted, reached column 80.
struct RecordImage {
  char columns[kRecordColumns];
  bool full;

  explicit RecordImage(const char* record) {
    std::size_t length = strnlen(record, kRecordColumns);
    full = length >= kRecordColumns;
    while (length > 0 && (record[length - 1] == '\n' || record[length - 1] == '\r')) --length;
    std::memcpy(columns, record, length);
    std::memset(columns + length, ' ', kRecordColumns - length);
  }
  // Column numbers are 1-based, as in the format description.
  const char* At(int column) const { return columns + column - 1; }
};

void CopyField(char* target, const char* field, std::size_t width) {
  std::memcpy(target, field, width);
  target[width] = '\0';
}

bool Excluded(const RecordImage& image) {
  for (const ExclusionKey& key : readerState.exclusions) {
    if (std::memcmp(image.At(23), key.data(), kExclusionKeyLength) == 0) return true;
  }
  return false;
}

bool Selected(AtomFlags flags, PdbReadOptions options) {
  if (options & kReadAllAtoms) return true;
  if (options & kReadBackboneAndCB) return (flags & kFlagBackboneGroup) != 0;
  if (options & kReadCalphaOnly) return HasAllFlags(flags, kMaskCA);
  return true;
}

ParseResult ParseRecord(const char* record, PdbReadOptions options, FullAtom*& slot) {
  if (slot == nullptr) {
    const double origin[3] = {0.0, 0.0, 0.0};
    slot = new FullAtom(origin, "", "", 0, ' ');
  }
  const RecordImage image(record);
  if (!readerState.exclusions.empty() && Excluded(image)) return ParseResult::kRefused;

  FullAtom& atom = *slot;
  CopyField(atom.name, image.At(13), 4);
  CopyField(atom.resName, image.At(18), 3);
  atom.residueType = ResidueTypeFromName(atom.resName);
  // Nucleotides (24..27) are not read.
  if (atom.residueType > 23) return ParseResult::kRefused;
  atom.flags = ComputeAtomFlags(atom.name, atom.residueType);
  AtomTypeCodes(atom.residueType, atom.flags, &atom.ljType, &atom.contactType);
  if (!Selected(atom.flags, options)) return ParseResult::kRefused;
  if ((options & kReadNoHydrogens) && (atom.flags & kFlagHydrogen)) return ParseResult::kRefused;

  atom.altLoc = *image.At(17);
  atom.chainID = *image.At(22);
  atom.resSeq = static_cast<int16_t>(FieldInteger(image.At(23), 4));
  atom.iCode = *image.At(27);
  for (int k = 0; k < 3; ++k) atom.coord[k] = FieldReal(image.At(31 + 8 * k), 8);
  for (int k = 0; k < 3; ++k) {
    const double value = atom.coord[k];
    if (!std::isfinite(value)) return ParseResult::kBadCoordinate;
    // A blank or damaged field would otherwise be read as a plausible 0.0,
    // and a hexadecimal one as some other number.
    if (!IsDecimalField(image.At(31 + 8 * k), 8)) return ParseResult::kNotDecimal;
    if (std::fabs(value) >= kLargestCoordinate) return ParseResult::kHugeCoordinate;
  }
  if (!image.full) return ParseResult::kAccepted;

  atom.occupancy = FieldReal(image.At(55), 6);
  atom.tempFactor = FieldReal(image.At(61), 6);
  CopyField(atom.segID, image.At(73), 4);
  CopyField(atom.element, image.At(77), 2);
  if (IsHydrogenName(atom.name)) atom.element[0] = ' ';
  CopyField(atom.charge, image.At(79), 2);
  return ParseResult::kAccepted;
}

// Links an accepted atom into the chain of its identifier, making the chain
// when it is the first atom of that identifier.
void AddAtom(PDB& pdb, FullAtom* atom) {
  Chain* chain = pdb.firstChain;
  while (chain != nullptr && chain->chainID != atom->chainID) chain = chain->next;
  if (chain == nullptr) {
    chain = new Chain();
    chain->chainID = atom->chainID;
    pdb.AppendChain(chain);
    chain->chainNumber = pdb.chainCount;
  }
  chain->AppendAtom(atom);
}

// Counts MODEL records in text that passes in pieces of any size: a record
// is "MODEL " at the start of a line. The readers do not split models, so
// the models of one file become one chain, and the count says why.
class ModelCounter {
 public:
  void Feed(const char* text, std::size_t length) {
    static constexpr char kTag[] = "MODEL ";
    constexpr int kTagLength = sizeof kTag - 1;
    for (std::size_t i = 0; i < length; ++i) {
      if (text[i] == '\n') {
        matched_ = 0;
      } else if (matched_ >= 0 && text[i] == kTag[matched_]) {
        if (++matched_ == kTagLength) {
          ++count_;
          matched_ = -1;
        }
      } else {
        matched_ = -1;
      }
    }
  }
  unsigned count() const { return count_; }

 private:
  int matched_ = 0;  // tag characters matched at the start of this line; -1: none
  unsigned count_ = 0;
};

// What the text readers share: the PDB being built, the parser's atom slot,
// and the end-of-file steps.
class TextReader {
 public:
  TextReader(PdbReadOptions options, const char* sourceName)
      : pdb_(new PDB()), options_(options), sourceName_(sourceName) {}
  ~TextReader() { delete slot_; }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Parses one record; false when reading must stop (a coordinate that is
  // not a finite decimal number, already reported).
  bool Take(const char* record, unsigned long line) {
    switch (ParseRecord(record, options_, slot_)) {
      case ParseResult::kAccepted:
        AddAtom(*pdb_, slot_);
        slot_ = nullptr;
        return true;
      case ParseResult::kRefused:
        return true;
      case ParseResult::kBadCoordinate:
        ErrorMsg(0, "Non-finite coordinate in '%s' at line %lu", sourceName_, line);
        Fail();
        return false;
      case ParseResult::kHugeCoordinate:
        ErrorMsg(0, "Coordinate out of range in '%s' at line %lu", sourceName_, line);
        Fail();
        return false;
      case ParseResult::kNotDecimal:
        ErrorMsg(0, "Coordinate is not a decimal number in '%s' at line %lu", sourceName_, line);
        Fail();
        return false;
    }
    return true;
  }

  // Text as read, every byte once, for what lies outside the ATOM records.
  void See(const char* text, std::size_t length) { models_.Feed(text, length); }

  // The input cannot give a model; Finish hands nothing over.
  void Fail() { failed_ = true; }

  // The end-of-file steps: checks the chains, drops the refused ones, and
  // hands the PDB over unless nothing is left.
  unsigned Finish(PDB*& out, const char* templateSeq, unsigned minCalpha, unsigned maxGap) {
    out = nullptr;
    if (failed_) return 0;
    if (models_.count() > 1) {
      WarnMsg(0, "'%s' holds %u models; MODEL records are not read, so give one model per file",
              sourceName_, models_.count());
    }
    if (pdb_->chainCount == 0) {
      ErrorMsg(0, "PDB contains no chains");
      return 0;
    }
    if ((options_ & kReadOneChain) && pdb_->chainCount >= 2) {
      ErrorMsg(0, "Multiple chains in PDB: %d", static_cast<int>(pdb_->chainCount));
      return 0;
    }
    for (Chain* chain = pdb_->firstChain; chain != nullptr;) {
      if (chain->Check(options_, templateSeq, minCalpha, maxGap)) {
        chain = chain->next;
      } else {
        ErrorMsg(0, "Invalid chain '%c'", chain->chainID);
        chain = pdb_->RemoveChain(chain);
      }
    }
    if (pdb_->chainCount == 0) return 0;
    out = pdb_.release();
    return out->chainCount;
  }

 private:
  std::unique_ptr<PDB> pdb_;
  FullAtom* slot_ = nullptr;
  const PdbReadOptions options_;
  const char* const sourceName_;
  bool failed_ = false;
  ModelCounter models_;
};

// The chunk scanner over compressed text: finds "ATOM  " records in a small
// accumulation buffer fed 81 bytes at a time.
class ChunkScanner {
 public:
  explicit ChunkScanner(TextReader& reader) : reader_(reader) {}

  // Handles every complete record in the buffer; at the end of the data
  // every record counts as complete. False when reading must stop.
  bool Scan(bool atEnd) {
    for (;;) {
      const char* start = Find();
      if (start == nullptr) {
        if (filled_ >= kScanDropThreshold) Drop(kScanDropCount);
        return true;
      }
      const std::size_t offset = static_cast<std::size_t>(start - buffer_);
      const std::size_t available = filled_ - offset;
      const void* lineEnd = std::memchr(start, '\n', std::min(available, kRecordColumns));
      const bool complete = lineEnd != nullptr || available >= kRecordColumns || atEnd;
      if (!complete) {
        if (filled_ >= kScanDropThreshold) Drop(offset);
        return true;
      }
      const std::size_t length =
          lineEnd != nullptr ? static_cast<const char*>(lineEnd) - start + 1
                             : std::min(available, kRecordColumns);
      if (length >= kMinRecordLength) {
        char record[kRecordColumns + 1];
        std::memcpy(record, start, length);
        record[length] = '\0';
        if (!reader_.Take(record, LineOf(offset))) return false;
      }
      Drop(offset + 1);
    }
  }

  char* Space() { return buffer_ + filled_; }
  void Added(std::size_t count) { filled_ += count; }

 private:
  // The first "ATOM  " that begins a line. Text such as a remark that
  // quotes "ATOM  " is no record, as the plain reader sees it too.
  const char* Find() const {
    static constexpr char kTag[] = "ATOM  ";
    const char* end = buffer_ + filled_;
    for (const char* from = buffer_;; ++from) {
      const char* found = std::search(from, end, kTag, kTag + 6);
      if (found == end) return nullptr;
      const char before = found == buffer_ ? lastDropped_ : found[-1];
      if (before == '\n') return found;
      from = found;
    }
  }
  void Drop(std::size_t count) {
    if (count == 0) return;
    droppedLines_ += static_cast<unsigned long>(std::count(buffer_, buffer_ + count, '\n'));
    lastDropped_ = buffer_[count - 1];
    std::memmove(buffer_, buffer_ + count, filled_ - count);
    filled_ -= count;
  }
  unsigned long LineOf(std::size_t offset) const {
    return 1 + droppedLines_ + static_cast<unsigned long>(std::count(buffer_, buffer_ + offset, '\n'));
  }

  TextReader& reader_;
  char buffer_[kScanBufferSize];
  std::size_t filled_ = 0;
  unsigned long droppedLines_ = 0;
  char lastDropped_ = '\n';  // the start of the data counts as a line start
};

// Reads one whole line, of any length, with its line end; false at the end
// of the file. A long path in a list must not turn into two entries.
bool ReadWholeLine(std::FILE* stream, std::string& line) {
  line.clear();
  char piece[1024];
  while (std::fgets(piece, sizeof piece, stream) != nullptr) {
    line += piece;
    if (line.back() == '\n') return true;
  }
  return !line.empty();
}

// A relative entry that names no file was looked for in the current
// directory, not beside the list: say where.
void ReportMissingEntry(const char* entry, const char* listPath) {
  if (entry[0] == '/' || std::strcmp(entry, "-") == 0) return;
  std::error_code error;
  if (std::filesystem::exists(entry, error) || error) return;
  const std::filesystem::path where = std::filesystem::absolute(entry, error);
  if (error) return;
  ErrorMsg(0, "Model '%s' of list file '%s' was looked for as '%s' (list entries are relative to "
           "the current directory)",
           entry, listPath, where.c_str());
}

// The file's suffix: from its last '.', unless that is its first character.
const char* Suffix(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && dot != path ? dot : "";
}

// Deletes the atoms of a chain-file chain that the atom selection does not
// keep, with the parser's precedence.
void FilterChainFileAtoms(Chain& chain, PdbReadOptions options) {
  for (Atom* atom = chain.firstAtom; atom != nullptr;) {
    Atom* following = atom->next;
    const bool keep = Selected(atom->flags, options) &&
                      !((options & kReadNoHydrogens) && IsHydrogenName(atom->name));
    if (!keep) chain.DeleteAtom(atom);
    atom = following;
  }
}

unsigned ReadChainFileKind(const char* path, bool compressed, PDB*& out, PdbReadOptions options,
                           const char* templateSeq, unsigned minCalpha, unsigned maxGap) {
  Chain* read = nullptr;
  const int ok = compressed ? ReadCompressedChainFile(path, &read)
                            : ReadBinaryChainFile(path, &read, 0, 0, nullptr);
  if (!ok) {
    ErrorMsg(0, compressed ? "Failed to decompress file '%s'"
                           : "Failed to read binary chain file '%s'",
             path);
    ErrorMsg(0, "Invalid PDB file '%s', skipped", path);
    return 0;
  }
  std::unique_ptr<Chain> chain(read);
  FilterChainFileAtoms(*chain, options);
  if (!chain->Check(options, templateSeq, minCalpha, maxGap)) {
    ErrorMsg(0, "Invalid chain '%c'", chain->chainID);
    ErrorMsg(0, "Invalid PDB file '%s', skipped", path);
    return 0;
  }
  out = new PDB();
  out->AppendChain(chain.release());
  ReplaceString(out->fileName, path);
  return 1;
}

}  // namespace

bool IsHydrogenName(const char* name) {
  return name[0] != '\0' && name[1] == 'H' && (name[0] == ' ' || (name[0] >= '0' && name[0] <= '9'));
}

int ParseAtomRecord(const char* record, PdbReadOptions options, FullAtom*& slot) {
  return ParseRecord(record, options, slot) == ParseResult::kAccepted ? 1 : 0;
}

unsigned ReadPdbStream(std::FILE* stream, PDB*& out, PdbReadOptions options,
                       const char* templateSeq, unsigned minCalpha, unsigned maxGap,
                       const char* sourceName) {
  InputFile input(stream);
  TextReader reader(options, sourceName);
  char line[kLineBufferSize];
  unsigned long lineNumber = 1;
  while (std::fgets(line, sizeof line, input.get()) != nullptr) {
    const std::size_t length = std::strlen(line);
    reader.See(line, length);
    const unsigned long thisLine = lineNumber;
    if (length > 0 && line[length - 1] == '\n') ++lineNumber;
    if (std::strncmp(line, "ATOM", 4) != 0 || length < kMinRecordLength) continue;
    if (!reader.Take(line, thisLine)) break;
  }
  input.reset();
  return reader.Finish(out, templateSeq, minCalpha, maxGap);
}

unsigned ReadPdbCompressed(std::unique_ptr<CompressedInput> input, PDB*& out,
                           PdbReadOptions options, const char* templateSeq, unsigned minCalpha,
                           unsigned maxGap, const char* sourceName) {
  TextReader reader(options, sourceName);
  ChunkScanner scanner(reader);
  for (;;) {
    const std::size_t got = input->Read(scanner.Space(), kChunkSize);
    reader.See(scanner.Space(), got);
    scanner.Added(got);
    const bool atEnd = got == 0 && input->status() != InputStatus::kError;
    if (!scanner.Scan(atEnd)) break;
    if (input->status() == InputStatus::kError) {
      // Truncated or corrupt data: the atoms before the fault are no model.
      WarnMsg(1, "%s", input->errorText());
      ErrorMsg(0, "Problem reading compressed data stream");
      reader.Fail();
      break;
    }
    if (atEnd) break;
  }
  input->Close();
  return reader.Finish(out, templateSeq, minCalpha, maxGap);
}

unsigned ReadStructureFile(const char* path, PDB*& out, PdbReadOptions options,
                           const char* templateSeq, unsigned minCalpha, unsigned maxGap) {
  out = nullptr;
  const char* suffix = Suffix(path);
  if (std::strcmp(suffix, ".pz2") == 0 || std::strcmp(suffix, ".bin") == 0) {
    return ReadChainFileKind(path, suffix[1] == 'p', out, options, templateSeq, minCalpha,
                             maxGap);
  }
  unsigned chains = 0;
  if (std::strcmp(suffix, ".bz2") == 0 || std::strcmp(suffix, ".gz") == 0) {
    const bool bzip2 = suffix[1] == 'b';
    std::unique_ptr<CompressedInput> input =
        bzip2 ? CompressedInput::OpenBzip2(path) : CompressedInput::OpenGzip(path);
    if (!input) {
      ErrorMsg(0, bzip2 ? "Can't open bz2-compressed input file '%s'"
                        : "Can't open z-compressed input file '%s'",
               path);
      return 0;
    }
    chains = ReadPdbCompressed(std::move(input), out, options, templateSeq, minCalpha, maxGap,
                               path);
  } else {
    InputFile stream = OpenInputFile(path);
    if (!stream) {
      ErrorMsg(0, "Can't open input file '%s' - %s", path, SystemErrorText(errno));
      return 0;
    }
    chains = ReadPdbStream(stream.release(), out, options, templateSeq, minCalpha, maxGap, path);
  }
  if (chains == 0) {
    ErrorMsg(0, "Invalid PDB file '%s', skipped", path);
    return 0;
  }
  ReplaceString(out->fileName, path);
  return chains;
}

unsigned ReadPdbListFile(const char* path, PdbList& list, unsigned& counter,
                         PdbReadOptions options, const char* templateSeq, unsigned minCalpha,
                         unsigned maxGap) {
  InfoMsg(0, "Reading PDB list file '%s'", path);
  InputFile file = OpenNamedFile(path);
  if (!file) {
    ErrorMsg(0, "Can't open model list file '%s' - %s", path, SystemErrorText(errno));
    return 0;
  }
  unsigned read = 0;
  unsigned tried = 0;
  std::string line;
  while (ReadWholeLine(file.get(), line)) {
    const std::size_t comment = line.find('#');
    if (comment != std::string::npos) line.resize(comment);
    const char* entry = TrimInPlace(line.data());
    if (*entry == '\0') continue;
    ++counter;
    PDB* pdb = nullptr;
    if (ReadStructureFile(entry, pdb, options, templateSeq, minCalpha, maxGap)) {
      if (read % 20 == 0) ProgressMsg(0, "Successfully read %d PDBs", static_cast<int>(read));
      pdb->id = counter;
      ++read;
      list.Append(pdb);
    } else {
      ReportMissingEntry(entry, path);
    }
    ++tried;
  }
  if (std::ferror(file.get())) {
    ErrorMsg(0, "Failed to read model list file '%s' - %s", path, SystemErrorText(errno));
  } else if (tried == 0) {
    ErrorMsg(0, "Model list file '%s' names no model file: it is empty or holds only comments",
             path);
  }
  file.reset();
  ProgressMsg(0, "Successfully read %d / %d PDBs from list file '%s'", static_cast<int>(read),
              static_cast<int>(tried), path);
  EndProgressLine();
  return read;
}

unsigned ReadChainListFile(const char* path, ChainList& chains, unsigned& counter,
                           PdbReadOptions options, const char* templateSeq, unsigned minCalpha,
                           unsigned maxGap) {
  PdbList files;
  const unsigned read = ReadPdbListFile(path, files, counter, options | kReadOneChain,
                                        templateSeq, minCalpha, maxGap);
  for (PDB* pdb = files.first; pdb != nullptr; pdb = pdb->next) {
    while (pdb->firstChain != nullptr) {
      Chain* chain = pdb->DetachChain(pdb->firstChain);
      chain->chainNumber = pdb->id;
      ReplaceString(chain->fileName, pdb->fileName);
      chains.Append(chain);
    }
  }
  return read;
}

unsigned ReadChainFile(const char* path, Chain*& out, PdbReadOptions options,
                       const char* templateSeq, unsigned minCalpha, unsigned maxGap) {
  out = nullptr;
  PDB* pdb = nullptr;
  const unsigned result =
      ReadStructureFile(path, pdb, options | kReadOneChain, templateSeq, minCalpha, maxGap);
  if (result == 0) return 0;
  std::unique_ptr<PDB> shell(pdb);
  out = shell->DetachChain(shell->firstChain);
  ReplaceString(out->fileName, path);
  return result;
}

bool ReadResidueExclusionFile(const char* path) {
  InfoMsg(0, "Reading residue exclusion file '%s'", path);
  InputFile file = OpenNamedFile(path);
  if (!file) {
    ErrorMsg(0, "Can't open residue exclusion file '%s' - %s", path, SystemErrorText(errno));
    return false;
  }
  std::string line;
  while (ReadWholeLine(file.get(), line)) {
    // A line shorter than a key is padded with NULs, which no record holds.
    ExclusionKey key{};
    std::memcpy(key.data(), line.data(), std::min(line.size(), kExclusionKeyLength));
    readerState.exclusions.push_back(key);
  }
  return true;
}

void ResetResidueExclusions() { readerState.exclusions.clear(); }

}  // namespace pelorvaine

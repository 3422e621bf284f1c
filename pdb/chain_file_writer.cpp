// Writers of the program's own chain files: binary chain files (".bin", full
// and backbone forms), compressed chain files (".pz2") and bzip2-compressed
// PDB text (".bz2") with a "REMARK  99" header.
#include "pdb/chain_file_writer.h"

#include <bzlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "energy/secondary_structure.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/chain_file_layout.h"
#include "pdb/chain_stats.h"
#include "pdb/pdb_reader.h"
#include "pdb/pdb_writer.h"
#include "support/logger.h"
#include "support/output_file.h"
#include "support/strings.h"

namespace pelorvaine {

namespace {

namespace layout = chain_file_layout;

// --- Output files -------------------------------------------------------------

// Opens stem + suffix for binary writing; false after a reported failure.
// Closing the file checks every write (a full disk shows only when the
// buffer is flushed).
bool OpenOutputFile(OutputFile& file, const std::string& path) {
  if (file.Open(path.c_str(), "wb")) return true;
  ErrorMsg(0, "Can't open output file '%s' - %s", path.c_str(), UnknownErrorText());
  return false;
}

// --- bzip2 streams ------------------------------------------------------------

// A bzip2 compressor on an open file (block size 9, work factor 30). Every
// status other than BZ_OK is a failure; a stream that is not closed is
// abandoned.
class Bzip2Writer {
 public:
  explicit Bzip2Writer(std::FILE* file) : file_(file) {
    int status = BZ_OK;
    handle_ = BZ2_bzWriteOpen(&status, file, 9, 0, 30);
    if (status != BZ_OK) Abandon();
  }
  ~Bzip2Writer() { Abandon(); }
  Bzip2Writer(const Bzip2Writer&) = delete;
  Bzip2Writer& operator=(const Bzip2Writer&) = delete;

  bool is_open() const { return handle_ != nullptr; }

  bool Write(const char* data, std::size_t length) {
    int status = BZ_OK;
    BZ2_bzWrite(&status, handle_, const_cast<char*>(data), static_cast<int>(length));
    if (status == BZ_OK) return true;
    Abandon();
    return false;
  }

  // Ends the stream, keeping its output; *compressedBytes is what it wrote.
  // A stream abandoned after a failure cannot end well.
  bool Close(unsigned* compressedBytes) {
    int status = BZ_OK;
    unsigned bytesIn = 0;
    *compressedBytes = 0;
    if (handle_ == nullptr) return false;
    BZ2_bzWriteClose(&status, handle_, 0, &bytesIn, compressedBytes);
    if (status != BZ_OK) {
      // A failed close keeps the stream's memory; abandoning frees it.
      Abandon();
      return false;
    }
    handle_ = nullptr;
    return true;
  }

 private:
  // libbzip2 refuses to release a stream while its file shows an error, so
  // the error (already reported through the result) is cleared first.
  void Abandon() {
    if (handle_ == nullptr) return;
    std::clearerr(file_);
    int status = BZ_OK;
    BZ2_bzWriteClose(&status, handle_, 1, nullptr, nullptr);
    handle_ = nullptr;
  }

  std::FILE* file_;
  BZFILE* handle_ = nullptr;
};

// A file and the bzip2 stream on it, opened and finished together with the
// messages that every compressed writer gives.
class CompressedOutputFile {
 public:
  // Opens stem + suffix and the compressor; false after a reported failure.
  bool Open(const char* stem, const char* suffix) {
    path_ = std::string(stem) + suffix;
    if (!OpenOutputFile(file_, path_)) return false;
    stream_ = std::make_unique<Bzip2Writer>(file_.get());
    if (stream_->is_open()) return true;
    ErrorMsg(0, "Can't open compressed data stream");
    return false;
  }

  std::FILE* file() const { return file_.get(); }
  const std::string& path() const { return path_; }

  // False, reported, when a piece cannot be compressed.
  bool Write(const char* data, std::size_t length) {
    if (stream_->Write(data, length)) return true;
    ErrorMsg(0, "Failed to write compressed data stream to '%s'", path_.c_str());
    return false;
  }

  // Formats the text at whatever length it needs and compresses it.
  bool Print(const char* format, ...) PELORVAINE_PRINTF(2, 3) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    return Write(text.data(), text.size() - 1);
  }

  // Ends the stream and the file; false after a reported failure.
  bool Finish(unsigned* compressedBytes) {
    // The compressor writes its last blocks here, so a full disk often
    // shows only now.
    if (!stream_->Close(compressedBytes)) {
      ErrorMsg(0, "Failed to close compressed data stream to '%s'", path_.c_str());
      return false;
    }
    return file_.Close();
  }

 private:
  std::string path_;
  OutputFile file_;
  std::unique_ptr<Bzip2Writer> stream_;  // ended before the file closes
};

// --- Binary chain files -------------------------------------------------------

// N, CA, C, O and the side-chain reference, in record order; the full form
// of a glycine has no CB.
struct RecordAtoms {
  const Atom* atoms[5] = {};
  int count = 0;
};

// False after reporting the first atom the record needs and the residue
// lacks.
bool CollectRecordAtoms(const Residue& residue, bool full, RecordAtoms* record) {
  const Atom* atoms[] = {residue.n, residue.ca, residue.c, residue.o, residue.sideChainRef};
  record->count = layout::RecordAtomCount(full, residue.residueType);
  for (int k = 0; k < record->count; ++k) {
    if (atoms[k] == nullptr) {
      ErrorMsg(0, "%s missing at position %d", layout::kRecordAtoms[k].label,
               residue.firstAtom->resSeq);
      return false;
    }
    record->atoms[k] = atoms[k];
  }
  return true;
}

// Fills the record of one residue; false after a reported missing atom.
bool FillBinaryRecord(const Residue& residue, bool full, unsigned char* record) {
  RecordAtoms atoms;
  if (!CollectRecordAtoms(residue, full, &atoms)) return false;
  std::memset(record, 0, layout::RecordSize(full));
  layout::PutInt16(record, residue.residueType);
  if (full) layout::PutInt16(record + layout::kResidueNumberOffset, residue.firstAtom->resSeq);
  for (int k = 0; k < atoms.count; ++k) {
    unsigned char* at = record + layout::kAtomsOffset + layout::kAtomSize * k;
    for (int axis = 0; axis < 3; ++axis) {
      layout::PutFloat(at + 4 * axis, atoms.atoms[k]->coord[axis]);
    }
  }
  if (full) {
    layout::PutFloat(record + layout::kPhiOffset, residue.phi);
    layout::PutFloat(record + layout::kPsiOffset, residue.psi);
    layout::PutFloat(record + layout::kOmegaOffset, residue.omega);
    record[layout::kSsCodeOffset] = static_cast<unsigned char>(residue.ssCode);
  }
  return true;
}

bool WriteBinaryRecord(std::FILE* file, const Residue& residue, bool full) {
  unsigned char record[layout::kFullRecordSize];
  if (!FillBinaryRecord(residue, full, record)) return false;
  const std::size_t size = layout::RecordSize(full);
  if (std::fwrite(record, 1, size, file) == size) return true;
  ErrorMsg(0, "File write error at position %d", residue.firstAtom->resSeq);
  return false;
}

// "10", or "10A" with an insertion code.
std::string ResidueLabel(const Atom& atom) {
  std::string label = std::to_string(atom.resSeq);
  if (atom.iCode != ' ') label += atom.iCode;
  return label;
}

// The full form keeps residue numbers but no insertion codes, and its
// reader makes one residue of every number: residues 10 and 10A would read
// back as one, and the torsions and letters of the records after them would
// sit on the wrong residues. False after reporting the first number that
// two residues of the range share.
bool ResidueNumbersDistinct(const Residue* first, const Residue* stop) {
  std::vector<const Atom*> atoms;
  for (const Residue* residue = first; residue != nullptr && residue != stop;
       residue = residue->next) {
    atoms.push_back(residue->firstAtom);
  }
  std::sort(atoms.begin(), atoms.end(), [](const Atom* a, const Atom* b) {
    return a->resSeq != b->resSeq ? a->resSeq < b->resSeq : a->iCode < b->iCode;
  });
  const auto shared =
      std::adjacent_find(atoms.begin(), atoms.end(),
                         [](const Atom* a, const Atom* b) { return a->resSeq == b->resSeq; });
  if (shared == atoms.end()) return true;
  ErrorMsg(0,
           "Residues %s and %s share a residue number, which a binary chain file cannot keep "
           "apart",
           ResidueLabel(**shared).c_str(), ResidueLabel(*shared[1]).c_str());
  return false;
}

bool WriteBinaryRecords(Chain* chain, std::FILE* file, const Residue* first, const Residue* stop,
                        int form) {
  if (form == 0) {
    for (const Residue* residue = chain->firstResidue; residue != nullptr;
         residue = residue->next) {
      if (!WriteBinaryRecord(file, *residue, false)) return false;
    }
    return true;
  }
  unsigned char header[2];
  layout::PutInt16(header, layout::kFullFormHeader);
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
    ErrorMsg(0, "File header write error");
    return false;
  }
  for (const Residue* residue = first; residue != nullptr && residue != stop;
       residue = residue->next) {
    if (!WriteBinaryRecord(file, *residue, true)) return false;
  }
  return true;
}

// --- Compressed chain files ---------------------------------------------------

// The header's fields: the chain's numbers, then the terms (0.000 for a
// chain without scores). "%.3f" of the largest double is some 313
// characters.
std::string CompressedChainHeader(const Chain& chain) {
  const ChainStats none;
  const ChainStats& stats = chain.stats ? *chain.stats : none;
  char field[400];
  std::snprintf(field, sizeof field, "%lu:%u:%u:%.3f",
                static_cast<unsigned long>(chain.chainNumber), chain.iterations, chain.refine,
                chain.temperature);
  std::string header = field;
  for (const layout::HeaderTerm& term : layout::kHeaderTerms) {
    std::snprintf(field, sizeof field, ":%.3f", stats.*term.value);
    header += field;
  }
  header += '\n';
  return header;
}

// The record of one atom; false when a value does not fit its columns (the
// fixed-width reader would lose step) or a coordinate is not finite.
bool FormatAtomRecord(const Atom& atom, char record[layout::kAtomRecordSize + 1]) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%2d%4s%4d%8.3f%8.3f%8.3f",
                                   atom.residueType, atom.name, atom.resSeq, atom.coord[0],
                                   atom.coord[1], atom.coord[2]);
  if (length != static_cast<int>(layout::kAtomRecordSize) || !layout::AllFinite(atom.coord)) {
    return false;
  }
  std::memcpy(record, text, layout::kAtomRecordSize + 1);
  return true;
}

// --- Compressed PDB files -----------------------------------------------------

constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Position of the named term in kChainStatsTerms; its size when none.
constexpr std::size_t TermNamed(const char* name) {
  for (std::size_t k = 0; k < kChainStatsTerms.size(); ++k) {
    if (SameText(kChainStatsTerms[k].name, name)) return k;
  }
  return kChainStatsTerms.size();
}

// The terms of the compressed PDB header, in their order, with labels of
// their own.
struct RemarkTerm {
  const char* label;
  std::size_t term;  // in kChainStatsTerms
};
constexpr RemarkTerm kRemarkTerms[] = {
    {"Age", TermNamed("Age")}, {"PP", TermNamed("PP")},     {"SP", TermNamed("SP")},
    {"RG", TermNamed("RoG")},  {"RGE", TermNamed("RoGE")},  {"SE", TermNamed("SE")},
    {"HG", TermNamed("HG")},   {"HGS", TermNamed("HGS")},   {"HGL", TermNamed("HGL")},
    {"HD", TermNamed("HD")},   {"HDS", TermNamed("HDS")},   {"HDL", TermNamed("HDL")},
    {"HO", TermNamed("HO")},   {"HOS", TermNamed("HOS")},   {"HOL", TermNamed("HOL")},
    {"CO", TermNamed("CO")},   {"TR", TermNamed("TR")},     {"SSM", TermNamed("SSm")},
    {"CE", TermNamed("CE")},   {"MS", TermNamed("MS")},     {"TE", TermNamed("TE")},
    {"TM", TermNamed("TM")},   {"RMS", TermNamed("RMS")},   {"PPP", TermNamed("PPP")},
    {"SPP", TermNamed("SPP")},
};

constexpr bool AllRemarkTermsKnown() {
  for (const RemarkTerm& remark : kRemarkTerms) {
    if (remark.term >= kChainStatsTerms.size()) return false;
  }
  return true;
}
static_assert(AllRemarkTermsKnown(), "every compressed PDB term is a ChainStats term");

// False after a reported failure.
bool WriteRemarks(Chain* chain, CompressedOutputFile& out) {
  bool ok = true;
  if (chain->chainNumber != 0) {
    ok = ok && out.Print("REMARK  99  Chain ID : %ld\n", static_cast<long>(chain->chainNumber));
  }
  ok = ok && out.Print("REMARK  99  Residues : %d\nREMARK  99  Atoms    : %d\n",
                       static_cast<int>(chain->ResidueCount(false)),
                       static_cast<int>(chain->atomCount));
  if (chain->fileName != nullptr) {
    ok = ok && out.Print("REMARK  99  File     : %s\n", chain->fileName);
  }
  if (chain->iterations != 0) {
    ok = ok && out.Print(
                   "REMARK  99  Iters    : %d\nREMARK  99  Refine   : %d\nREMARK  99  T\t     : "
                   "%.3f\nREMARK  99  Energy   : %.3f\n",
                   static_cast<int>(chain->iterations), static_cast<int>(chain->refine),
                   chain->temperature, chain->stats ? chain->stats->Energy : 0.0);
  }
  if (chain->stats) {
    for (const RemarkTerm& remark : kRemarkTerms) {
      if (!ok) break;
      const ChainStatsTerm& term = kChainStatsTerms[remark.term];
      if (!TermPresent(*chain->stats, term)) continue;
      ok = out.Print("REMARK  99  %-8s : %10.3f\n", remark.label, (*chain->stats).*term.value);
    }
  }
  return ok;
}

// The fields of a full record beyond the atom's own: a FullAtom's, or for a
// plain Atom the defaults with the element taken from the name (" H" for a
// hydrogen name, else its first two characters).
void FormatPdbRecord(const Atom& atom, int serial, char chainId, char line[kFullAtomLineSize]) {
  if (const auto* full = dynamic_cast<const FullAtom*>(&atom)) {
    FormatFullAtomLine(line, kFullAtomLineSize, serial, atom.name, atom.resName, atom.resSeq,
                       atom.iCode, atom.coord[0], atom.coord[1], atom.coord[2], full->altLoc,
                       chainId, full->occupancy, full->tempFactor, full->segID, full->element,
                       full->charge);
    return;
  }
  const char element[3] = {IsHydrogenName(atom.name) ? ' ' : atom.name[0], atom.name[1], '\0'};
  FormatFullAtomLine(line, kFullAtomLineSize, serial, atom.name, atom.resName, atom.resSeq,
                     atom.iCode, atom.coord[0], atom.coord[1], atom.coord[2], ' ', chainId, 1.0,
                     0.0, "", element, "");
}

}  // namespace

int WriteBinaryChainFile(Chain* chain, const char* stem, int form) {
  chain->AssignResidues(true, true);
  return WriteBinaryChainRange(chain, stem, chain->firstResidue, nullptr, form);
}

int WriteBinaryChainRange(Chain* chain, const char* stem, Residue* first, Residue* stop,
                          int form) {
  const std::string path = std::string(stem) + ".bin";
  chain->AssignResidues(true, true);
  // Refused before the file is made, so that no partial file is left.
  if (form != 0 && !ResidueNumbersDistinct(first, stop)) return 0;
  OutputFile file;
  if (!OpenOutputFile(file, path)) return 0;
  if (form == 2) {
    // Torsions and three-state letters for every record.
    chain->ComputeTorsions();
    AssignSecondaryStructure(chain, kSsHBondFull | kSsDetectBreaks | kSsThreeState, 0);
  }
  if (!WriteBinaryRecords(chain, file.get(), first, stop, form)) return 0;
  if (!file.Close()) return 0;
  InfoMsg(1, "Compressed chain %ld to '%s'", static_cast<long>(chain->chainNumber), path.c_str());
  return 1;
}

int WriteCompressedChainFile(Chain* chain, const char* stem) {
  CompressedOutputFile out;
  if (!out.Open(stem, ".pz2")) return 0;
  // The header goes to the file itself, ahead of every compressed byte.
  const std::string header = CompressedChainHeader(*chain);
  std::fputs(header.c_str(), out.file());
  for (const Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
    char record[layout::kAtomRecordSize + 1];
    if (!FormatAtomRecord(*atom, record)) {
      ErrorMsg(0, "Atom '%s' of residue %d does not fit a compressed chain record", atom->name,
               atom->resSeq);
      return 0;
    }
    if (!out.Write(record, layout::kAtomRecordSize)) return 0;
  }
  unsigned compressedBytes = 0;
  if (!out.Finish(&compressedBytes)) return 0;
  InfoMsg(1, "Compressed chain %ld to '%s' (%u bytes)", static_cast<long>(chain->chainNumber),
          out.path().c_str(), compressedBytes + static_cast<unsigned>(header.size()));
  return 1;
}

int WriteCompressedPdbFile(Chain* chain, const char* stem) {
  CompressedOutputFile out;
  if (!out.Open(stem, ".bz2")) return 0;
  if (!WriteRemarks(chain, out)) return 0;
  int serial = 0;
  for (const Atom* atom = chain->firstAtom; atom != nullptr; atom = atom->next) {
    char line[kFullAtomLineSize];
    FormatPdbRecord(*atom, ++serial, chain->chainID, line);
    if (!out.Write(line, std::strlen(line))) return 0;
  }
  unsigned compressedBytes = 0;
  if (!out.Finish(&compressedBytes)) return 0;
  InfoMsg(1, "Compressed chain %ld to '%s' (%u bytes)", static_cast<long>(chain->chainNumber),
          out.path().c_str(), compressedBytes);
  return 1;
}

}  // namespace pelorvaine

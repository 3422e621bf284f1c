// The MaxSub file: full and lite writers, and the reader of both forms.
#include "tool/maxsub_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "support/options.h"
#include "support/output_file.h"
#include "support/strings.h"
#include "tool/superposition_spool.h"
#include "tool/record_file.h"

namespace pelorvaine {

namespace {

const char kRule[] = "##########################\n";

// Logs the path first, then opens it. On failure it reads errno straight after Open, before
// another call can change it, and returns false so that the writers can return 0 instead of ending
// the run.
bool OpenForWriting(OutputFile& out, const char* path) {
  InfoMsg(0, "Printing MaxSub output file %s", path);
  if (out.Open(path)) return true;
  ErrorMsg(0, "Can't open MaxSub output file '%s' - %s", path, SystemErrorText(errno));
  return false;
}

// The size record comes before the chain records because the reader sizes its tables from it and
// ends the run on any other record that precedes it. The rules and titles start with '#', which
// the reader skips.
void WriteHeader(OutputFile& out, std::uint32_t n, const char* chainTitle) {
  out.Puts(kRule);
  out.Puts("# Pelorvaine MaxSub File\n");
  out.Puts(kRule);
  out.Puts("# Size record\n");
  out.Print("SIZE : %d\n", static_cast<int>(n));
  out.Puts(kRule);
  out.Puts("# Chain records\n");
  out.Puts(chainTitle);
  out.Puts(kRule);
}

// The full form passes "PDB  :" and the lite form "PDB:". The reader matches just the three
// letters and parses from the first colon, so it takes both. Records follow the list order, which
// becomes the row order when the file is read.
void WriteChainRecords(OutputFile& out, const ChainList& list, const char* keyword) {
  for (const Chain* c = list.firstChain; c != nullptr; c = c->next)
    out.Print("%s %6ld   %-s\n", keyword, static_cast<long>(c->chainNumber),
                 c->fileName != nullptr ? c->fileName : "");
}

// Residue count of the model of an identifier; 0 when no chain has it.
int ResidueCountOf(const ChainList& list, std::int32_t id) {
  Chain* chain = list.FindByNumber(static_cast<unsigned long>(id));
  return chain != nullptr ? static_cast<int>(chain->ResidueCount(false)) : 0;
}

// Writes five leading fields, then 15 reals: two centres of three and the rotation row by row.
// ReadScoreRecord reads them back by position, so a change of order or number here needs the same
// change there. Rounding to three decimals means a matrix read back has a determinant only near 1.
void WriteTransRecord(OutputFile& out, long id1, long id2, double score12, double score21, int pairs,
                      const double first[3], const double second[3], const double rotation[9]) {
  out.Print("TRANS: %6ld %6ld   %10.4f %10.4f %4d   %8.3f %8.3f %8.3f   %8.3f %8.3f %8.3f   "
               "%8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n",
               id1, id2, score12, score21, pairs, first[0], first[1], first[2], second[0],
               second[1], second[2], rotation[0], rotation[1], rotation[2], rotation[3],
               rotation[4], rotation[5], rotation[6], rotation[7], rotation[8]);
}

}  // namespace

namespace {

// The superpositions and position records of a full file from the tables
// in memory.
class TableSource {
 public:
  // Keeps a reference, so the tables must outlive the source. WriteFullFile is a template that
  // calls Count, Transform, CopyTo and failed on whichever source it gets, so their names and
  // meanings must match those of the spool.
  explicit TableSource(const ComparisonTables& tables) : tables_(tables) {}
  // The writer passes the higher row first here and in CopyTo, the order in which the reader also
  // files its positions.
  std::uint32_t Count(std::uint32_t i, std::uint32_t j) const { return tables_.positions.Get(i, j).count; }
  int Transform(std::uint32_t i, std::uint32_t j, double rotation[9], double first[3], double second[3]) const {
    return PairTransform(tables_.transforms, i, j, rotation, first, second);
  }
  // Prints the prediction's index first. The prediction is the lower row, whose identifier the
  // writer also puts first in the record, so the left number of each "x:y" belongs to the first
  // identifier.
  bool CopyTo(std::uint32_t i, std::uint32_t j, std::FILE* out) const {
    for (const PositionPair& p : tables_.positions.Get(i, j))
      std::fprintf(out, " %u:%u", static_cast<unsigned>(p.predictionIndex),
                   static_cast<unsigned>(p.experimentIndex));
    return true;
  }
  // Tables in memory have no read-back that could fail; the member exists for the template's sake.
  bool failed() const { return false; }

 private:
  const ComparisonTables& tables_;
};

// The full form over either source of superpositions and position records.
template <typename Source>
int WriteFullFile(const char* path, const ChainList& list, const ComparisonTables& tables,
                  Source& source) {
  // A result of 0 comes only from a failed open or close; failures in between end the run.
  OutputFile out;
  if (!OpenForWriting(out, path)) return 0;
  const ScoreMatrix* scores = &tables.scores;
  const PairMatrix* pairs = &tables.pairs;
  const IdList* ids = &tables.ids;
  // The score matrix sets the size for the identifiers and pair counts too, so all of these tables
  // must have the same dimension.
  const std::uint32_t n = scores->rows;
  WriteHeader(out, n, "# PDB  : <ID> <Filename>\n");
  WriteChainRecords(out, list, "PDB  :");
  out.Puts(kRule);
  out.Puts("# Transformation records\n");
  out.Puts("# TRANS: <ID1> <ID2> <MaxSub 1-2> <MaxSub 2-1> <Pairs> <CoM 1> <CoM 2> <RotMat>\n");
  out.Puts(kRule);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // One record for each model with itself and one for each pair with i < j. Three models give 6
  // transformation records and, further down, 3 position records.
  for (std::uint32_t i = 0; i < n; ++i) {
    const long idI = (*ids)[i];
    // Stays at the origin when no chain has the identifier.
    double centre[3] = {0.0, 0.0, 0.0};
    if (const Chain* chain = list.FindByNumber(static_cast<unsigned long>(idI)))
      chain->Centroid(centre, true);
    // The record of a model with itself carries its residue count. When the file is read without
    // its chain files, Check reports an error if this record is absent.
    WriteTransRecord(out, idI, idI, 1.0, 1.0, ResidueCountOf(list, (*ids)[i]), centre, centre,
                     identity);
    for (std::uint32_t j = i + 1; j < n; ++j) {
      double rotation[9], first[3], second[3];
      // A pair without a superposition still gets a record. It holds the identity rather than
      // zeros, since the reader ends the run on a matrix whose determinant is not about 1.
      if (source.Transform(i, j, rotation, first, second) == 0) {
        std::copy(identity, identity + 9, rotation);
        std::fill(first, first + 3, 0.0);
        std::fill(second, second + 3, 0.0);
      }
      // With several solutions the pair matrix sums their pairs, but the
      // superposition and the positions are those of the first solution:
      // the record gives the count that its position record lists.
      const std::uint32_t listed = source.Count(j, i);
      // Falls back on the pair matrix when no positions are listed. If that count is not zero
      // either, the position loop below ends the run: with 40 pairs and no positions, 40 is
      // written here and the check there fails.
      const int count = listed != 0 ? static_cast<int>(listed) : pairs->at(i, j);
      WriteTransRecord(out, idI, (*ids)[j], scores->at(i, j), scores->at(j, i), count, first,
                       second, rotation);
    }
  }
  // A zero from Transform is written as an identity, so a failure of the source would not show in
  // the records themselves and is asked for separately, before the position records start.
  if (source.failed()) AbendMsg("Failed to write MaxSub output file '%s'", path);
  out.Puts(kRule);
  out.Puts("# Position records\n");
  out.Puts("# POS  : <ID> <ID> <Positions ...>\n");
  out.Puts(kRule);
  // Position records must follow the transformation records: the reader compares each one with the
  // pair count already stored, which is still -1 for a pair whose transformation record has not
  // been read.
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = i + 1; j < n; ++j) {
      // A pair with a count of zero passes and gets a record with two identifiers and no
      // positions, which the reader accepts.
      if (source.Count(j, i) == 0 && pairs->at(i, j) != 0)
        AbendMsg("Missing MaxSub positions count for %ld vs. %ld", static_cast<long>((*ids)[i]),
                 static_cast<long>((*ids)[j]));
      out.Print("POS  : %6ld %6ld   ", static_cast<long>((*ids)[i]),
                   static_cast<long>((*ids)[j]));
      // The records go straight to the file; its close checks them too.
      if (!source.CopyTo(j, i, out.get()))
        AbendMsg("Failed to write MaxSub output file '%s'", path);
      out.Puts("\n");
    }
  }
  return out.Close() ? 1 : 0;
}

}  // namespace

int WriteMaxSubFile(const char* path, const ChainList& list, const ComparisonTables& tables) {
  TableSource source(tables);
  return WriteFullFile(path, list, tables, source);
}

// Scores, counts for pairs without positions, and identifiers still come from the tables; the
// spool supplies only superpositions and positions.
int WriteMaxSubFile(const char* path, const ChainList& list, const ComparisonTables& tables,
                    SuperpositionSpool& spool) {
  return WriteFullFile(path, list, tables, spool);
}

int WriteMaxSubLiteFile(const char* path, const ChainList& list, const ComparisonTables& tables) {
  OutputFile out;
  if (!OpenForWriting(out, path)) return 0;
  const ScoreMatrix* scores = &tables.scores;
  const PairMatrix* pairs = &tables.pairs;
  const IdList* ids = &tables.ids;
  const std::uint32_t n = scores->rows;
  WriteHeader(out, n, "# PDB: <ID> <Filename>\n");
  WriteChainRecords(out, list, "PDB:");
  out.Puts(kRule);
  out.Puts("# Maxsub records\n");
  out.Puts("# MS : <ID1> <ID2> <1-2> <2-1> <Pairs>\n");
  out.Puts(kRule);
  for (std::uint32_t i = 0; i < n; ++i) {
    const long idI = (*ids)[i];
    out.Print("MS : %6ld\t%6ld\t%5.3f\t%5.3f\t%4d\n", idI, idI, 1.0, 1.0,
                 ResidueCountOf(list, (*ids)[i]));
    for (std::uint32_t j = i + 1; j < n; ++j)
      out.Print("MS : %6ld\t%6ld\t%5.3f\t%5.3f\t%4d\n", idI, static_cast<long>((*ids)[j]),
                   scores->at(i, j), scores->at(j, i), pairs->at(i, j));
  }
  return out.Close() ? 1 : 0;
}

namespace {

// State of one ReadMaxSubFile call.
class MaxSubFileReader {
 public:
  // Holds pointers into the caller's list and tables, which must outlive the reader.
  MaxSubFileReader(const char* path, ChainList* list, ComparisonTables* tables, bool readChains)
      : path_(path),
        list_(list),
        scores_(&tables->scores),
        pairs_(&tables->pairs),
        ids_(&tables->ids),
        transforms_(&tables->transforms),
        positions_(&tables->positions),
        readChains_(readChains) {}

  int Read();

 private:
  void ReadSize(char* value, const char* line);
  void ReadChainRecord(char* raw, const char* line);
  void ReadPositionRecord(const char* value, const char* line);
  void ReadScoreRecord(const char* value, const char* line, bool withTransform);
  void RequireSize(const char* what) const;
  // Matrix row of a record's identifier, -1 (reported) when it has none.
  long Row(long id, const char* kind, const char* line) {
    return RowOfRecordId(ids_, id, !readChains_, kind, line);
  }
  int Check();

  const char* path_;
  ChainList* list_;
  ScoreMatrix* scores_;
  PairMatrix* pairs_;
  IdList* ids_;
  TransformTable* transforms_;
  PositionTable* positions_;
  bool readChains_;
  RecordCounts counts_;
  // Set once the tables have been allocated; until then no record may index them.
  bool sized_ = false;
  std::uint32_t n_ = 0;
  // Also the row that the next chain record gets, so rows follow the order of chain records and
  // not the identifiers.
  std::uint32_t chainRecords_ = 0;
  // A single MS record sets this, even one that is then skipped, and it turns off the position and
  // diagonal checks for the whole file.
  bool lite_ = false;
  int skipped_ = 0;  // records left out: lost data, counted as errors
  std::string fileName_;
  // A member so that its memory is reused from one position record to the next.
  std::vector<PositionPair> matched_;
};

void MaxSubFileReader::RequireSize(const char* what) const {
  if (!sized_)
    AbendMsg("Failed to determine size of matrix before %s records. Require header 'SIZE : <N>'",
             what);
}

void MaxSubFileReader::ReadSize(char* value, const char* line) {
  n_ = ReadSizeRecord(value, line, counts_);
  // The fill of -1 means "not read". Check finds missing records by it, which works because scores
  // and counts below zero are refused on reading.
  if (!scores_->Resize(n_, -1.0f) || !pairs_->Resize(n_, -1) || !transforms_->Resize(n_) ||
      !positions_->Resize(n_) || !ids_->Resize(n_, 0))
    AbendMsg("Cannot allocate the matrices of a MaxSub file of size %u", n_);
  // A model scores 1 against itself unless a record of the model with itself overwrites the value.
  for (std::uint32_t k = 0; k < n_; ++k) scores_->at(k, k) = 1.0f;
  sized_ = true;
}

void MaxSubFileReader::ReadChainRecord(char* raw, const char* line) {
  RequireSize("Chain");
  const char* colon = std::strchr(raw, ':');
  std::uint32_t id = 0;
  if (colon == nullptr || !ParseChainRecord(colon + 1, &id, &fileName_))
    AbendMsg("Incorrect Chain record, require 'PDB  : <ID> <Filename>' - Check: '%s'", line);
  RequirePositiveId(id, "Chain", line);
  // Must come before the identifier is stored, as the count is the index written: with a size of
  // 3, a fourth record would write to index 3.
  if (chainRecords_ >= n_)
    AbendMsg("More chain records than the matrix size %u - Check: '%s'", n_, line);
  Chain* chain = nullptr;
  if (readChains_) {
    if (ReadChainFile(fileName_.c_str(), chain, kReadReportAll | kReadDuplicateCheck | kReadAllAtoms, nullptr, 0, 1) == 0 || chain == nullptr)
      AbendMsg("Failed to read Chain file %s", fileName_.c_str());
  } else {
    chain = NewPlaceholderChain(id, fileName_.c_str());
  }
  // The number from the record replaces whatever the chain came with, so that FindByNumber finds
  // the chain by the identifier the other records use.
  chain->chainNumber = id;
  list_->Append(chain);
  (*ids_)[chainRecords_++] = static_cast<std::int32_t>(id);
}

// Splits the record into words, maps the two identifiers to rows and stores the pairs under
// (higher row, lower row), whichever order the record has. Malformed text ends the run at once,
// while an identifier without a row only skips the record.
void MaxSubFileReader::ReadPositionRecord(const char* value, const char* line) {
  RequireSize("position");
  // Words separated by blanks.
  std::vector<std::pair<const char*, std::size_t>> words;
  for (const char* p = value; *p != '\0';) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    // Blanks at the end of the line leave an empty word, which is dropped here.
    if (p > start) words.emplace_back(start, static_cast<std::size_t>(p - start));
  }
  // An identifier of digits; one too large for any row saturates.
  auto identifier = [](const std::pair<const char*, std::size_t>& w, long* id) {
    *id = 0;
    // The limit is applied after every digit, so a long run of digits cannot overflow a 64-bit
    // long: 99999999999 ends up as 2147483648.
    for (std::size_t k = 0; k < w.second; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(w.first[k]))) return false;
      *id = std::min(*id * 10 + (w.first[k] - '0'), static_cast<long>(INT32_MAX) + 1);
    }
    return true;
  };
  long id1 = 0, id2 = 0;
  // Two identifiers with nothing after them are valid and stand for a pair with no matched
  // positions.
  if (words.size() < 2 || !identifier(words[0], &id1) || !identifier(words[1], &id2))
    AbendMsg("ID in position record is not a number - check: '%s'", line);
  // Both rows are looked up before either is tested, so that two unknown identifiers are both
  // reported.
  const long a = Row(id1, "position", line);
  const long b = Row(id2, "position", line);
  // Without the test for a >= 0, two unknown identifiers, both -1, would be reported as a model
  // paired with itself.
  if (a >= 0 && a == b)
    ErrorMsg(0, "Position record of ID %ld with itself - Check: '%s'", id1, line);
  // Reading goes on so that further errors in the file are reported too; Check adds the skipped
  // records to its total, and Read then ends the run.
  if (a < 0 || b < 0 || a == b) {
    ++skipped_;
    return;
  }
  const long lo = std::min(a, b), hi = std::max(a, b);
  matched_.clear();
  for (std::size_t w = 2; w < words.size(); ++w) {
    const std::string word(words[w].first, words[w].second);
    unsigned long first = 0, second = 0;
    const char* p = word.c_str();
    // Moves p past the digits and needs at least one. The limit is tested inside the loop, before
    // a long number can overflow; the narrowing to 16 bits below relies on that limit.
    auto number = [&p](unsigned long* out) {
      if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
      for (*out = 0; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        *out = *out * 10 + static_cast<unsigned long>(*p - '0');
        if (*out > kMaxPositionIndex) return false;
      }
      return true;
    };
    // For "12:15" the first call stops at the colon, p++ steps over it, and the second call must
    // stop at the end of the word. "12:", ":15" and "12:15x" all end the run.
    if (!number(&first) || *p++ != ':' || !number(&second) || *p != '\0')
      AbendMsg("Invalid number pair in position record (%s)- check: '%s'", word.c_str(), line);
    // The first number is a position in the model of the first identifier;
    // the lower row of the pair is the prediction of its entry.
    const auto x = static_cast<std::uint16_t>(first), y = static_cast<std::uint16_t>(second);
    // If the record names row 4 first and row 1 second, "12:15" is position 12 of row 4 and 15 of
    // row 1. Row 1 is the prediction, so the stored pair is {15, 12}.
    matched_.push_back(a < b ? PositionPair{x, y} : PositionPair{y, x});
  }
  positions_->Append(static_cast<std::uint32_t>(hi), static_cast<std::uint32_t>(lo),
                     matched_.data(), static_cast<std::uint32_t>(matched_.size()));
  const std::uint32_t count =
      positions_->Get(static_cast<std::uint32_t>(hi), static_cast<std::uint32_t>(lo)).count;
  // Tested after each record, so a single record must list all positions of its pair, and the
  // pair's score record must have been read before it.
  if (static_cast<std::int64_t>(count) != pairs_->at(lo, hi))
    AbendMsg("Incorrect number of positions (%d != %d) in POS record - check: '%s'",
             static_cast<int>(count), pairs_->at(lo, hi), line);
}

// Reads both score forms: TRANS records with 15 further reals, MS records without. The text and
// the matrix are checked before the identifiers, so a malformed record ends the run even if its
// models are unknown.
void MaxSubFileReader::ReadScoreRecord(const char* value, const char* line, bool withTransform) {
  RequireSize(withTransform ? "transformation" : "MaxSub");
  FieldReader fields(value);
  std::int32_t id1 = 0, id2 = 0, count = 0;
  float score12 = 0.0f, score21 = 0.0f;
  float values[15] = {};
  // Stops at the first field that cannot be read; the fields have to be taken in file order.
  bool ok = fields.Int(&id1) && fields.Int(&id2) && fields.Float(&score12) &&
            fields.Float(&score21) && fields.Int(&count);
  for (int k = 0; ok && withTransform && k < 15; ++k) ok = fields.Float(&values[k]);
  if (!ok) {
    if (withTransform)
      AbendMsg(
          "Incorrect transformation record, require 'TRANS: <ID1> <ID2> <MaxSub 1-2> "
          "<MaxSub 2-1> <Pairs> <CoM 1> <CoM 2> <RotMat>' - Check: '%s'",
          line);
    AbendMsg(
        "Incorrect transformation record, require 'MS : <ID1> <ID2> <MaxSub 1-2> "
        "<MaxSub 2-1> <Pairs>' - Check: '%s'",
        line);
  }
  const float* com1 = values;
  const float* com2 = values + 3;
  const float* r = values + 6;
  if (withTransform) {
    // Expansion along the first row of the matrix, stored row by row. The tolerance leaves room
    // for the rounding to three decimals, while a mirror image, with determinant -1, differs by 2
    // and is refused.
    const double det = r[0] * (r[4] * r[8] - r[5] * r[7]) + r[1] * (r[5] * r[6] - r[3] * r[8]) +
                       r[2] * (r[3] * r[7] - r[4] * r[6]);
    if (std::fabs(1.0 - det) > 0.01)
      AbendMsg("Invalid rotation matrix, determinant should be 1: %6.3f - Check '%s'", det, line);
  } else {
    lite_ = true;
  }
  const char* kind = withTransform ? "transformation" : "MaxSub";
  const long a = Row(id1, kind, line), b = Row(id2, kind, line);
  if (a < 0 || b < 0) {
    ++skipped_;
    return;
  }
  // Summed scores of several solutions and TM-scores normalised by a fixed
  // length exceed 1 in files this program writes; only negative or
  // non-finite scores are refused, and the message says which.
  for (float s : {score12, score21}) {
    // Comes before the sign test because a NaN compares false with everything and would pass it.
    if (!std::isfinite(s)) AbendMsg("MaxSub score is not a finite number - Check: '%s'", line);
    if (s < 0.0f) AbendMsg("Negative MaxSub score - Check: '%s'", line);
  }
  if (count < 0) AbendMsg("MaxSub pairs below zero - Check: '%s'", line);
  // Score 1-2 is normalised by the model of ID1, whichever row it has.
  scores_->at(a, b) = score12;
  scores_->at(b, a) = score21;
  // The count has no direction, so both triangles get it; the position check and Check can then
  // read the upper one whichever identifier came first.
  pairs_->at(a, b) = pairs_->at(b, a) = count;
  // A model with itself has no entry in the transform table.
  if (!withTransform || a == b) return;
  // The record moves model ID2 onto model ID1; an entry of the table moves
  // its lower row onto its higher row.
  SuperpositionTransform* t = transforms_->Entry(std::max(a, b), std::min(a, b));
  // ID1 has the higher row, so the record already moves the lower row onto the higher one and is
  // copied as it stands.
  if (a > b) {
    for (int k = 0; k < 3; ++k) {
      t->experimentCentre[k] = com1[k];
      t->predictionCentre[k] = com2[k];
    }
    for (int k = 0; k < 9; ++k) t->rotation[k] = r[k];
  } else {
    // Here the record runs the other way and has to be inverted: the centres change places and the
    // rotation is transposed, since the inverse of a rotation is its transpose. Element 1 of the
    // entry (row 0, column 1) thus takes r[3].
    for (int k = 0; k < 3; ++k) {
      t->experimentCentre[k] = com2[k];
      t->predictionCentre[k] = com1[k];
    }
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) t->rotation[3 * row + col] = r[3 * col + row];
  }
}

// Runs after the whole file has been read, reports each gap it finds and returns the number of
// errors, including records skipped earlier. It also fills in the diagonal counts when chains were
// read.
int MaxSubFileReader::Check() {
  int errors = skipped_ + ReportDuplicateIds(*ids_);
  for (std::uint32_t i = 0; i < n_; ++i) {
    const int idI = (*ids_)[i];
    for (std::uint32_t j = i + 1; j < n_; ++j) {
      const int idJ = (*ids_)[j];
      // Looking at one direction is enough, since a score record sets both. A pair with no record
      // at all fails this test and the next, so it counts as two errors.
      if (scores_->at(i, j) < 0.0f) {
        ErrorMsg(0, "Missing MaxSub record for %d - %d", idI, idJ);
        ++errors;
      }
      const std::int32_t count = pairs_->at(i, j);
      if (count == -1) {
        ErrorMsg(0, "Missing transform record for %d - %d", idI, idJ);
        ++errors;
      }
      // Counts of 0 need no positions, and a count of -1 has just been reported.
      if (!lite_ && positions_->Get(j, i).count == 0 && count != -1 && count != 0) {
        ErrorMsg(0, "Missing position record for %d - %d", idI, idJ);
        ++errors;
      }
    }
    if (lite_) continue;
    if (readChains_) {
      const Chain* chain = list_->FindByNumber(static_cast<unsigned long>(idI));
      // With real chains the count comes from the C-alpha atoms and replaces any value the file
      // gave for the diagonal.
      pairs_->at(i, i) = chain != nullptr ? static_cast<std::int32_t>(chain->CountCalpha()) : 0;
    } else if (pairs_->at(i, i) == -1) {
      ErrorMsg(0, "Missing transform record for %d - %d", idI, idI);
      ++errors;
    }
  }
  return errors;
}

// Handles the records in file order, fills in chains the file did not name, then checks the tables
// as a whole.
int MaxSubFileReader::Read() {
  InfoMsg(0, "Reading MaxSub file %s", path_);
  LineReader reader(path_);
  if (!reader.ok()) AbendMsg("Can't open MaxSub file '%s' - %s", path_, SystemErrorText(errno));
  // Goes through the file by its path ahead of the main loop, because ReadSizeRecord takes these
  // counts together with the SIZE line.
  counts_ = CountRecords(path_, "PDB", "TRANS:", "MS :");
  while (char* raw = reader.Next()) {
    if (raw[0] == '#') continue;
    char* line = TrimInPlace(raw);
    // The keyword must stand at the start of the line with exactly this spacing, apart from PDB,
    // where three letters suffice. A line that matches no keyword is passed over without a
    // message.
    if (std::strncmp(raw, "SIZE :", 6) == 0)
      ReadSize(TrimInPlace(raw + 6), line);
    else if (std::strncmp(raw, "PDB", 3) == 0)
      ReadChainRecord(raw, line);
    else if (std::strncmp(raw, "POS  :", 6) == 0)
      ReadPositionRecord(raw + 6, line);
    else if (std::strncmp(raw, "TRANS:", 6) == 0)
      ReadScoreRecord(raw + 6, line, true);
    else if (std::strncmp(raw, "MS :", 4) == 0)
      ReadScoreRecord(raw + 4, line, false);
  }

  if (!sized_) AbendMsg("No size record in MaxSub file '%s'. Require header 'SIZE : <N>'", path_);
  // The list can only be too short here, as surplus chain records have already ended the run. That
  // is fatal when real chains were wanted.
  if (list_->count != n_) {
    if (readChains_)
      AbendMsg("Insufficient Chain models have been read (%d != %d)",
               static_cast<int>(list_->count), static_cast<int>(n_));
    // Gives each identifier that has no chain yet a placeholder with an empty file name.
    for (std::uint32_t k = 0; k < n_; ++k)
      if (list_->FindByNumber(static_cast<unsigned long>((*ids_)[k])) == nullptr)
        list_->Append(NewPlaceholderChain(static_cast<std::uint32_t>((*ids_)[k]), ""));
  }
  const int errors = Check();
  // Ends the run only now, so that all the errors Check found have been reported first.
  if (errors > 0) AbendMsg("MaxSub file '%s' failed its checks (%d errors)", path_, errors);
  return lite_ ? 1 : 0;
}

}  // namespace

// Replaces the caller's list with a new one, releasing any list it held. The tables are resized
// when the size record is read, so their earlier contents should not be relied on.
int ReadMaxSubFile(const char* path, std::unique_ptr<ChainList>* list, ComparisonTables* tables,
                   bool readChains) {
  *list = std::make_unique<ChainList>();
  MaxSubFileReader reader(path, list->get(), tables, readChains);
  return reader.Read();
}

}  // namespace pelorvaine

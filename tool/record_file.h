// Pieces shared by the readers of the distance file and the MaxSub file:
// lines of any length, the size record, identifiers to matrix rows, chain
// records and their placeholder chains, and numeric fields.
#ifndef PELORVAINE_TOOL_RECORD_FILE_H
#define PELORVAINE_TOOL_RECORD_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "compare/all_against_all.h"

namespace pelorvaine {

class Chain;

// Reads a text file line by line; a line may be of any length.
class LineReader {
 public:
  explicit LineReader(const char* path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False when the file could not be opened (errno says why) or is a
  // directory.
  bool ok() const { return file_ != nullptr; }
  // The next line without its line end, in a buffer the caller may modify
  // until the next call; null at the end of the file.
  char* Next();

 private:
  std::FILE* file_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

// What a file holds that can support its size record: chain records and
// records of pairs of models.
struct RecordCounts {
  std::size_t chains = 0;
  std::size_t pairs = 0;
};

// Counts the lines that begin with the chain keyword and with either pair
// keyword (an empty keyword matches nothing).
RecordCounts CountRecords(const char* path, const char* chainKeyword, const char* pairKeyword,
                          const char* otherPairKeyword);

// The size of a "SIZE :" record's value. Stops the run unless the value is
// all digits, not 0, and supported by the file's records: a chain record
// per row, or a pair record for every pair of rows.
std::uint32_t ReadSizeRecord(const char* value, const char* line, const RecordCounts& counts);

// The matrix row of an identifier: the first entry that holds it, or with
// takeFree the first free entry (0), which then holds it; -1 when none.
long IndexOfId(IdList* ids, long id, bool takeFree);

// Stops the run when an identifier that a record of the given kind
// ("Chain", "distance", ...) names is below 1: identifiers are positive.
void RequirePositiveId(long id, const char* kind, const char* line);

// The matrix row of an identifier that a record names, as IndexOfId finds
// it, after RequirePositiveId; one without a row gives an ERROR naming it
// and -1.
long RowOfRecordId(IdList* ids, long id, bool takeFree, const char* kind, const char* line);

// "<ID> <Filename>": the identifier and the first word after it.
bool ParseChainRecord(const char* value, std::uint32_t* id, std::string* fileName);

// A chain without atoms that stands for a model of a file: chain identifier
// ' ', the identifier as chain number, the file name.
Chain* NewPlaceholderChain(std::uint32_t id, const char* fileName);

// ERROR for every ordered pair of entries that hold the same identifier;
// returns the number of errors.
int ReportDuplicateIds(const IdList& ids);

// Numbers read one after another from a record's value, as the C library's
// "%d" and "%f" conversions read them.
class FieldReader {
 public:
  explicit FieldReader(const char* text) : at_(text) {}
  bool Int(std::int32_t* out);
  bool Float(float* out);

 private:
  const char* at_;
};

}  // namespace pelorvaine

#endif

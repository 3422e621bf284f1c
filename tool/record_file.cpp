// Pieces shared by the distance file and MaxSub file readers.
#include "tool/record_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "pdb/chain.h"
#include "pdb/compressed_input.h"
#include "support/logger.h"
#include "support/options.h"
#include "support/strings.h"

namespace pelorvaine {

// Turns the text records of the distance and MaxSub files into counts, numbers, names and matrix
// rows, stopping the run or reporting an error where a record does not fit. ReadSizeRecord needs
// the result of CountRecords, so a whole pass over the file comes before its size is accepted.
// RowOfRecordId then maps identifiers through the caller's IdList, claiming free rows or finding
// those already claimed, so the order of the records decides which row an identifier gets.
// FieldReader keeps only its own place in one value.
LineReader::LineReader(const char* path) : file_(OpenNamedFile(path).release()) {}

LineReader::~LineReader() {
  std::free(buffer_);
  if (file_ != nullptr) std::fclose(file_);
}

char* LineReader::Next() {
  if (file_ == nullptr) return nullptr;
  // The buffer starts null with capacity 0, so getline allocates it, and a longer line may move
  // it; a pointer from an earlier call must not be kept.
  const ssize_t length = getline(&buffer_, &capacity_, file_);
  if (length < 0) return nullptr;
  if (length > 0 && buffer_[length - 1] == '\n') buffer_[length - 1] = '\0';
  return buffer_;
}

namespace {

bool StartsWith(const char* line, const char* keyword) {
  // strncmp over 0 characters reports a match, so without the first test an empty keyword would
  // match every line.
  return *keyword != '\0' && std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

}  // namespace

RecordCounts CountRecords(const char* path, const char* chainKeyword, const char* pairKeyword,
                          const char* otherPairKeyword) {
  RecordCounts counts;
  LineReader reader(path);
  while (const char* line = reader.Next()) {
    if (StartsWith(line, chainKeyword))
      ++counts.chains;
    else if (StartsWith(line, pairKeyword) || StartsWith(line, otherPairKeyword))
      ++counts.pairs;
  }
  return counts;
}

std::uint32_t ReadSizeRecord(const char* value, const char* line, const RecordCounts& counts) {
  if (!IsUnsignedString(value))
    AbendMsg("Failed to determine size of distance matrix from line: %s", line);
  std::size_t n = 0;
  bool tooLarge = false;
  for (const char* p = value; *p != '\0'; ++p) {
    const std::size_t digit = static_cast<std::size_t>(*p - '0');
    // Tested before multiplying, so n never passes UINT32_MAX. For 4294967295 the last step has n
    // = 429496729 and digit 5, and (UINT32_MAX - 5) / 10 is 429496729, so it passes; with a last
    // digit 6 the limit is 429496728 and the value is too large.
    if (n > (UINT32_MAX - digit) / 10) {
      tooLarge = true;
      break;
    }
    n = n * 10 + digit;
  }
  if (!tooLarge && n == 0) AbendMsg("Cannot have zero size distance matrix: '%s' %s", value, line);
  // n rows need a chain record each, or a pair record for each of their
  // n (n - 1) / 2 pairs; anything larger cannot come from a complete file
  // and would only allocate memory for nothing.
  const bool supported = !tooLarge && (n <= counts.chains || n - 1 <= 2 * counts.pairs / n);
  // Dividing by n avoids forming n (n - 1). For n = 4, 6 pair records give 12 / 4 = 3, which
  // supports n - 1 = 3; 5 records give 10 / 4 = 2, which does not.
  if (!supported)
    AbendMsg(
        "Matrix size %s is more than the file's %zu chain records and %zu pair records can "
        "fill: %s",
        value, counts.chains, counts.pairs, line);
  return static_cast<std::uint32_t>(n);
}

// The whole list is searched before a free entry is taken, otherwise an identifier stored behind a
// free row would get a second row.
long IndexOfId(IdList* ids, long id, bool takeFree) {
  for (std::uint32_t k = 0; k < ids->count; ++k)
    if ((*ids)[k] == id) return static_cast<long>(k);
  if (!takeFree || id < INT32_MIN || id > INT32_MAX) return -1;
  for (std::uint32_t k = 0; k < ids->count; ++k)
    if ((*ids)[k] == 0) {
      (*ids)[k] = static_cast<std::int32_t>(id);
      return static_cast<long>(k);
    }
  return -1;
}

// 0 marks a free row: as an identifier it would stand for whichever row is
// free.
void RequirePositiveId(long id, const char* kind, const char* line) {
  if (id < 1)
    AbendMsg("Invalid ID %ld in %s record, IDs are positive - Check: '%s'", id, kind, line);
}

long RowOfRecordId(IdList* ids, long id, bool takeFree, const char* kind, const char* line) {
  RequirePositiveId(id, kind, line);
  const long row = IndexOfId(ids, id, takeFree);
  if (row >= 0) return row;
  if (takeFree) {
    ErrorMsg(0,
             "No matrix row left for ID %ld: the file names more IDs than its size %u - Check: "
             "'%s'",
             id, ids->count, line);
  } else {
    ErrorMsg(0, "ID %ld names no chain record - Check: '%s'", id, line);
  }
  return -1;
}

// Both outputs are written only on success. "12 model.pdb extra" gives 12 and "model.pdb"; the
// rest of the line is ignored.
bool ParseChainRecord(const char* value, std::uint32_t* id, std::string* fileName) {
  const char* p = value;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  unsigned long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    number = number * 10 + static_cast<unsigned long>(*p - '0');
    if (number > UINT32_MAX) return false;
  }
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* name = p;
  while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (p == name) return false;
  *id = static_cast<std::uint32_t>(number);
  fileName->assign(name, p);
  return true;
}

Chain* NewPlaceholderChain(std::uint32_t id, const char* fileName) {
  Chain* chain = new Chain();
  chain->chainID = ' ';
  chain->chainNumber = id;
  ReplaceString(chain->fileName, fileName);
  return chain;
}

// Two equal entries give 2 errors and three give 6, as each order of a pair counts. Rows still 0
// equal one another and are reported too.
int ReportDuplicateIds(const IdList& ids) {
  int errors = 0;
  for (std::uint32_t k = 0; k < ids.count; ++k)
    for (std::uint32_t l = 0; l < ids.count; ++l)
      if (k != l && ids[k] == ids[l]) {
        ErrorMsg(0, "Missing unique IDs for each Chain file - Check ID: %ld",
                 static_cast<long>(ids[k]));
        ++errors;
      }
  return errors;
}

// The position moves only on success, so a failed read leaves it on the same text. "12abc" gives
// 12 and stops at "abc".
bool FieldReader::Int(std::int32_t* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  const long value = std::strtol(at_, &end, 10);
  if (end == at_ || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  at_ = end;
  *out = static_cast<std::int32_t>(value);
  return true;
}

bool FieldReader::Float(float* out) {
  char* end = nullptr;
  const float value = std::strtof(at_, &end);
  if (end == at_) return false;
  at_ = end;
  *out = value;
  return true;
}

}  // namespace pelorvaine

// The distance file: writer and reader.
#include "tool/distance_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/logger.h"
#include "support/output_file.h"
#include "support/strings.h"
#include "tool/record_file.h"

namespace pelorvaine {

namespace {

const char kLongRule[] = "###################################\n";
const char kShortRule[] = "##########################\n";

}  // namespace

// Returns 1 only when the file opened and Close succeeded, otherwise 0. `ids` must hold at least
// matrix->rows entries, since row i is written under the id (*ids)[i].
int WriteDistanceFile(const char* path, const ChainList& list, const ScoreMatrix* matrix,
                      const IdList* ids) {
  InfoMsg(0, "Printing distance file %s", path);
  OutputFile out(path);
  if (!out.is_open()) {
    ErrorMsg(0, "Can't open distance file '%s' - %s", path, SystemErrorText(errno));
    return 0;
  }
  const std::uint32_t n = matrix->rows;
  out.Puts(kLongRule);
  out.Puts("# Pelorvaine Distance Matrix File\n");
  out.Puts(kLongRule);
  out.Print("SIZE : %d\n", static_cast<int>(n));
  out.Puts(kShortRule);
  out.Puts("# Chain records\n");
  out.Puts("# PDB  : <ID> <Filename>\n");
  out.Puts(kShortRule);
  // When the reader is given a chain list, it assigns rows in the order of these records, the
  // first getting row 0.
  for (const Chain* c = list.firstChain; c != nullptr; c = c->next)
    out.Print("PDB  : %6ld   %-s\n", static_cast<long>(c->chainNumber),
              c->fileName != nullptr ? c->fileName : "");
  out.Puts(kLongRule);
  out.Puts("# Distance records\n");
  out.Puts("# DIST : <ID1> <ID2> <Distance>\n");
  out.Puts(kLongRule);
  // Each pair is written once: three rows give 0-1, 0-2 and 1-2. The value comes from the lower
  // triangle, at(j, i), and is rounded to four decimals, so 0.12346 reads back as 0.1235.
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = i + 1; j < n; ++j)
      out.Print("DIST : %6ld %6ld %10.4f\n", static_cast<long>((*ids)[i]),
                static_cast<long>((*ids)[j]), matrix->at(j, i));
  return out.Close() ? 1 : 0;
}

// Fills `matrix` and `ids` from the file, and appends chains to `list` unless it is null, in which
// case chain records are passed over. Fatal problems go through AbendMsg, and the code after such
// calls relies on it not returning.
void ReadDistanceFile(const char* path, ScoreMatrix* matrix, IdList* ids, ChainList* list) {
  InfoMsg(0, "Reading distance file %s", path);
  LineReader reader(path);
  if (!reader.ok()) AbendMsg("Can't open distance file '%s' - %s", path, SystemErrorText(errno));
  // Counted before the main loop because the size record is handled with these totals, ahead of
  // the records it describes.
  const RecordCounts counts = CountRecords(path, "PDB  :", "DIST :", "");

  bool sized = false;
  std::uint32_t n = 0;
  std::uint32_t chainRecords = 0;
  int skipped = 0;
  std::string fileName;
  while (char* raw = reader.Next()) {
    // This skips the rules and captions the writer prints. Other lines that match no record tag
    // are ignored without a message.
    if (raw[0] == '#') continue;
    char* line = TrimInPlace(raw);
    if (std::strncmp(raw, "SIZE :", 6) == 0) {
      n = ReadSizeRecord(TrimInPlace(raw + 6), line, counts);
      // The -1 marks a pair that has no distance yet; the final check looks for it.
      if (!matrix->Resize(n, -1.0f) || !ids->Resize(n, 0))
        AbendMsg("Cannot allocate a distance matrix of size %u", n);
      // The file from the writer has no records for a chain against itself, so the diagonal is set
      // here.
      for (std::uint32_t k = 0; k < n; ++k) matrix->at(k, k) = 0.0f;
      sized = true;
    } else if (std::strncmp(raw, "PDB  :", 6) == 0 && list != nullptr) {
      if (!sized)
        AbendMsg(
            "Failed to determine size of matrix before Chain records. Require header "
            "'SIZE : <N>'");
      std::uint32_t id = 0;
      if (!ParseChainRecord(raw + 6, &id, &fileName))
        AbendMsg("Incorrect Chain record, require 'PDB  : <ID> <Filename>' - Check: '%s'", line);
      RequirePositiveId(id, "Chain", line);
      // Must come before the id is stored, or the write would run past the end of `ids`. With a
      // size of 3, the fourth chain record stops here.
      if (chainRecords >= n)
        AbendMsg("More chain records than the matrix size %u - Check: '%s'", n, line);
      list->Append(NewPlaceholderChain(id, fileName.c_str()));
      (*ids)[chainRecords++] = static_cast<std::int32_t>(id);
    } else if (std::strncmp(raw, "DIST :", 6) == 0) {
      if (!sized)
        AbendMsg(
            "Failed to determine size of matrix before distance records. Require header "
            "'SIZE : <N>'");
      FieldReader fields(raw + 6);
      std::int32_t first = 0, second = 0;
      float distance = 0.0f;
      if (!fields.Int(&first) || !fields.Int(&second) || !fields.Float(&distance))
        AbendMsg("Incorrect distance record,  require 'DIST : <ID> <ID> <Distance>' - Check: '%s'",
                 line);
      // A negative value would pass for a missing record, and NaN would
      // compare false everywhere in the clustering.
      if (!std::isfinite(distance))
        AbendMsg("Distance is not a finite number in distance record - Check: '%s'", line);
      if (distance < 0.0f) AbendMsg("Negative distance in distance record - Check: '%s'", line);
      // Records name chains by id, so both ids are turned into rows first; a negative result means
      // no row was found.
      const long a = RowOfRecordId(ids, first, true, "distance", line);
      const long b = RowOfRecordId(ids, second, true, "distance", line);
      // A record left out is lost data: counted, so the run stops below.
      if (a < 0 || b < 0) {
        ++skipped;
        continue;
      }
      // Both halves are set, so the order of the two ids in a record does not matter. A repeated
      // pair keeps its last distance.
      matrix->at(a, b) = matrix->at(b, a) = distance;
    }
  }

  if (!sized) AbendMsg("No size record in distance file '%s'. Require header 'SIZE : <N>'", path);
  // Problems are added up rather than stopping at the first, so one run reports every missing pair
  // before it ends.
  int errors = skipped + ReportDuplicateIds(*ids);
  // Negative distances were refused above, so a negative cell can only be an unfilled one. With
  // three rows and no record for rows 1 and 2, at(1, 2) is still -1 and counts as one error.
  for (std::uint32_t k = 0; k < n; ++k)
    for (std::uint32_t l = k + 1; l < n; ++l)
      if (matrix->at(k, l) < 0.0f) {
        ErrorMsg(0, "Missing distance record for %d - %d", static_cast<int>((*ids)[k]),
                 static_cast<int>((*ids)[l]));
        ++errors;
      }
  if (errors > 0) AbendMsg("Distance file '%s' failed its checks (%d errors)", path, errors);
}

}  // namespace pelorvaine

// The superpositions and matched positions of a full MaxSub file, spooled to
// a temporary file beside the output as the pairs finish, so that an
// all-against-all run holds neither in memory, only the offset of each
// pair's record; the writer reads them back in the file's order.
#ifndef PELORVAINE_TOOL_SUPERPOSITION_SPOOL_H
#define PELORVAINE_TOOL_SUPERPOSITION_SPOOL_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "compare/all_against_all.h"

namespace pelorvaine {

class SuperpositionSpool : public SuperpositionSink {
 public:
  // A spool over n models for the MaxSub file at outputPath; ok() is false
  // when no temporary file can be made in the output's folder.
  SuperpositionSpool(const char* outputPath, std::uint32_t n);
  ~SuperpositionSpool() override;
  SuperpositionSpool(const SuperpositionSpool&) = delete;
  SuperpositionSpool& operator=(const SuperpositionSpool&) = delete;

  bool ok() const { return file_ != nullptr; }
  // Spools entry (i, j), j < i: the superposition of model j on model i and
  // the " p:e" words of its matched positions; an entry given twice keeps
  // the later record.
  void Take(std::uint32_t i, std::uint32_t j, const SuperpositionTransform& transform, const PositionPair* pairs,
            std::uint32_t count) override;
  // Pairs spooled for entry (i, j), j < i; 0 outside the table or for an
  // entry not spooled.
  std::uint32_t Count(std::uint32_t i, std::uint32_t j);
  // The transform that moves model j onto model i, as PairTransform reads
  // it from a table: the spooled entry (i, j) for i > j, its inverse for
  // i < j, the identity for i = j; 0 when the entry was not spooled.
  int Transform(std::uint32_t i, std::uint32_t j, double rotation[9], double first[3], double second[3]);
  // Writes the words of entry (i, j) to out; false when the spool could
  // not be written or read back.
  bool CopyTo(std::uint32_t i, std::uint32_t j, std::FILE* out);
  // True once the spool could not be written or read back (said once by an
  // ERROR): what it gives is then not to be used.
  bool failed() const { return failed_; }

 private:
  // A spooled record: this header, then the words.
  struct Header {
    std::uint32_t bytes = 0;  // of the words
    std::uint32_t count = 0;
    SuperpositionTransform transform;
  };
  // The header of entry (i, j), j < i, read once for the calls that follow;
  // null when not spooled or not readable.
  const Header* Load(std::uint32_t i, std::uint32_t j);
  bool Report(const char* what);

  std::FILE* file_ = nullptr;
  std::uint32_t n_ = 0;
  std::unique_ptr<std::uint64_t[]> offsets_;
  std::uint64_t end_ = 0;
  std::string words_;
  std::string buffer_;
  Header loaded_;
  std::size_t loadedEntry_ = SIZE_MAX;
  bool failed_ = false;
  bool flushed_ = true;
};

}  // namespace pelorvaine

#endif

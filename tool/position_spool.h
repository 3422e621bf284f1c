// The position records of a full MaxSub file, spooled to a temporary file
// beside the output as the pairs finish, so that an all-against-all run holds
// no pair's matched residues in memory; the writer copies them back in the
// file's order.
#ifndef PELORVAINE_TOOL_POSITION_SPOOL_H
#define PELORVAINE_TOOL_POSITION_SPOOL_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "compare/all_against_all.h"

namespace pelorvaine {

class PositionSpool : public PositionSink {
 public:
  // A spool over n models for the MaxSub file at outputPath; ok() is false
  // when no temporary file can be made in the output's folder.
  PositionSpool(const char* outputPath, std::uint32_t n);
  ~PositionSpool() override;
  PositionSpool(const PositionSpool&) = delete;
  PositionSpool& operator=(const PositionSpool&) = delete;

  bool ok() const { return file_ != nullptr; }
  // Appends the " p:e" words of entry (i, j), j < i; an entry given twice
  // keeps the later words.
  void Take(std::uint32_t i, std::uint32_t j, const PositionPair* pairs, std::uint32_t count) override;
  // Pairs spooled for entry (i, j), j < i; 0 outside the table.
  std::uint32_t Count(std::uint32_t i, std::uint32_t j) const;
  // Writes the words of entry (i, j) to out; false (after an ERROR) when the
  // spool cannot be written or read back.
  bool CopyTo(std::uint32_t i, std::uint32_t j, std::FILE* out);

 private:
  struct Slot {
    std::uint64_t offset = 0;
    std::uint32_t bytes = 0;
    std::uint32_t count = 0;
  };
  bool Report(const char* what);

  std::FILE* file_ = nullptr;
  std::uint32_t n_ = 0;
  std::unique_ptr<Slot[]> slots_;
  std::uint64_t end_ = 0;
  std::string words_;
  std::string buffer_;
  bool failed_ = false;
  bool reading_ = false;
};

}  // namespace pelorvaine

#endif

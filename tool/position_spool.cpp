// A temporary file of position records, written in the run's order and read
// back in the file's.
#include "tool/position_spool.h"

#include <cstdlib>
#include <new>
#include <vector>

#include <unistd.h>

#include "support/logger.h"

namespace pelorvaine {

namespace {

// Appends each entry's pairs as text to an unlinked temporary file and notes in a triangular table
// where its bytes lie, so that they can be copied out in any order. One stream serves both
// directions: end_ is where the next write belongs, and reading_ says that the stream may stand
// elsewhere. A failed write is only remembered in failed_ and reported by CopyTo. Nothing is
// locked, so calls must not overlap.
constexpr std::size_t kCopyChunk = 1 << 16;

// "<path>.pos-XXXXXX" made and unlinked at once: the open file needs no name,
// and nothing is left behind however the run ends.
std::FILE* OpenAnonymousBeside(const char* path) {
  std::string name = std::string(path) + ".pos-XXXXXX";
  // mkstemp overwrites the X's in place and needs a writable, terminated array.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return nullptr;
  unlink(buffer.data());
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

PositionSpool::PositionSpool(const char* outputPath, std::uint32_t n) : n_(n) {
  const std::size_t entries = TriangleSize(n);
  if (entries > 0) {
    slots_.reset(new (std::nothrow) Slot[entries]);
    // file_ stays null here, so ok() is false and Take does nothing.
    if (!slots_) return;
  }
  file_ = OpenAnonymousBeside(outputPath);
}

PositionSpool::~PositionSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

void PositionSpool::Take(std::uint32_t i, std::uint32_t j, const PositionPair* pairs, std::uint32_t count) {
  if (!(j < i && i < n_) || file_ == nullptr) return;
  words_.clear();
  char word[32];
  for (std::uint32_t k = 0; k < count; ++k) {
    // Indexes 4 and 7 give " 4:7"; two ten-digit numbers need 23 bytes with the terminator, which
    // fits.
    const int length = std::snprintf(word, sizeof word, " %u:%u", static_cast<unsigned>(pairs[k].predictionIndex),
                                     static_cast<unsigned>(pairs[k].experimentIndex));
    words_.append(word, static_cast<std::size_t>(length));
  }
  // After a read the stream must be put back at the end before it writes.
  if (reading_ && std::fseek(file_, static_cast<long>(end_), SEEK_SET) != 0) failed_ = true;
  reading_ = false;
  Slot& slot = slots_[TriangleIndex(i, j)];
  slot.offset = end_;
  slot.bytes = static_cast<std::uint32_t>(words_.size());
  slot.count = count;
  if (std::fwrite(words_.data(), 1, words_.size(), file_) != words_.size()) failed_ = true;
  end_ += words_.size();
}

std::uint32_t PositionSpool::Count(std::uint32_t i, std::uint32_t j) const {
  return j < i && i < n_ ? slots_[TriangleIndex(i, j)].count : 0;
}

bool PositionSpool::Report(const char* what) {
  ErrorMsg(0, "Failed to %s the temporary position records of the MaxSub file", what);
  return false;
}

bool PositionSpool::CopyTo(std::uint32_t i, std::uint32_t j, std::FILE* out) {
  // One failed write stops every copy, since later offsets can no longer be relied on.
  if (failed_ || file_ == nullptr) return Report("write");
  if (!(j < i && i < n_)) return true;
  const Slot& slot = slots_[TriangleIndex(i, j)];
  if (slot.bytes == 0) return true;
  // Set before the seek, so that the next Take repositions the stream even if reading fails.
  reading_ = true;
  if (std::fseek(file_, static_cast<long>(slot.offset), SEEK_SET) != 0) return Report("read back");
  buffer_.resize(kCopyChunk);
  // 150000 bytes go out as 65536, 65536 and 18928.
  for (std::uint32_t left = slot.bytes; left > 0;) {
    const std::size_t want = left < kCopyChunk ? left : kCopyChunk;
    if (std::fread(&buffer_[0], 1, want, file_) != want) return Report("read back");
    std::fwrite(buffer_.data(), 1, want, out);
    left -= static_cast<std::uint32_t>(want);
  }
  return true;
}

}  // namespace pelorvaine

// A temporary file of superpositions and position records, written in the
// run's order and read back in the file's.
#include "tool/superposition_spool.h"

#include <algorithm>
#include <new>
#include <vector>

#include <unistd.h>

#include "support/logger.h"

namespace pelorvaine {

namespace {

// Keeps one record per model pair in an unlinked temporary file: a header, then the position words
// as ready text. Take appends records in whatever order pairs finish and notes each offset in a
// triangular table. Count, Transform and CopyTo find a record through that table and share one
// cached header, filled by Load. After the first failed write or read back, failed_ stays set and
// nothing more is read from the spool.
constexpr std::size_t kCopyChunk = 1 << 16;
// 0 cannot mark a missing entry, because it is the offset of the first record.
constexpr std::uint64_t kNotSpooled = UINT64_MAX;

// "<path>.pos-XXXXXX" made and unlinked at once: the open file needs no name,
// and nothing is left behind however the run ends.
std::FILE* OpenAnonymousBeside(const char* path) {
  std::string name = std::string(path) + ".pos-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return nullptr;
  unlink(buffer.data());
  std::FILE* file = fdopen(fd, "w+b");
  // A failed fdopen does not take over the descriptor, so it has to be closed here.
  if (file == nullptr) close(fd);
  return file;
}

// Reads exactly `bytes` at `offset`, leaving the stream's position alone;
// false on any shortfall.
bool ReadAt(std::FILE* file, std::uint64_t offset, void* to, std::size_t bytes) {
  char* at = static_cast<char*>(to);
  while (bytes > 0) {
    // pread may return fewer bytes than asked, hence the loop; a result of 0 means the file ends
    // too early.
    const ssize_t got = pread(fileno(file), at, bytes, static_cast<off_t>(offset));
    if (got <= 0) return false;
    at += got, offset += static_cast<std::uint64_t>(got), bytes -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

SuperpositionSpool::SuperpositionSpool(const char* outputPath, std::uint32_t n) : n_(n) {
  const std::size_t entries = TriangleSize(n);
  if (entries > 0) {
    offsets_.reset(new (std::nothrow) std::uint64_t[entries]);
    // Leaving here keeps file_ null, so a failed allocation also shows as ok() being false.
    if (!offsets_) return;
    std::fill(offsets_.get(), offsets_.get() + entries, kNotSpooled);
  }
  file_ = OpenAnonymousBeside(outputPath);
}

SuperpositionSpool::~SuperpositionSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

void SuperpositionSpool::Take(std::uint32_t i, std::uint32_t j, const SuperpositionTransform& transform,
                              const PositionPair* pairs, std::uint32_t count) {
  if (!(j < i && i < n_) || file_ == nullptr) return;
  words_.clear();
  char word[32];
  for (std::uint32_t k = 0; k < count; ++k) {
    // A pair with indices 3 and 5 becomes " 3:5". The longest word, two ten-digit numbers, takes
    // 22 characters and fits the buffer.
    const int length = std::snprintf(word, sizeof word, " %u:%u", static_cast<unsigned>(pairs[k].predictionIndex),
                                     static_cast<unsigned>(pairs[k].experimentIndex));
    words_.append(word, static_cast<std::size_t>(length));
  }
  Header header;
  header.bytes = static_cast<std::uint32_t>(words_.size());
  header.count = count;
  header.transform = transform;
  const std::size_t entry = TriangleIndex(i, j);
  offsets_[entry] = end_;
  // If this entry's header is cached, it describes the older record and must be read again. The
  // older record stays in the file, but no offset leads to it.
  if (loadedEntry_ == entry) loadedEntry_ = SIZE_MAX;
  if (std::fwrite(&header, sizeof header, 1, file_) != 1 ||
      std::fwrite(words_.data(), 1, words_.size(), file_) != words_.size())
    Report("write");
  end_ += sizeof header + words_.size();
  flushed_ = false;
}

const SuperpositionSpool::Header* SuperpositionSpool::Load(std::uint32_t i, std::uint32_t j) {
  if (!(j < i && i < n_) || file_ == nullptr || failed_) return nullptr;
  const std::size_t entry = TriangleIndex(i, j);
  if (offsets_[entry] == kNotSpooled) return nullptr;
  if (entry == loadedEntry_) return &loaded_;
  // The records written last may still sit in the stream's buffer.
  if (!flushed_) {
    if (std::fflush(file_) != 0) {
      Report("write");
      return nullptr;
    }
    flushed_ = true;
  }
  // This overwrites the one cached header, so a pointer from an earlier Load now shows this entry.
  // The stream's own position does not move, and the next Take still appends at end_.
  if (!ReadAt(file_, offsets_[entry], &loaded_, sizeof loaded_)) {
    Report("read back");
    return nullptr;
  }
  loadedEntry_ = entry;
  return &loaded_;
}

std::uint32_t SuperpositionSpool::Count(std::uint32_t i, std::uint32_t j) {
  const Header* header = Load(i, j);
  return header != nullptr ? header->count : 0;
}

int SuperpositionSpool::Transform(std::uint32_t i, std::uint32_t j, double rotation[9], double first[3],
                                  double second[3]) {
  if (i == j && i < n_) {
    TransformMovingOnto(SuperpositionTransform(), false, rotation, first, second);
    return 1;
  }
  // Only entries with the larger index first are stored, so the indices are swapped for i < j and
  // the flag passed below asks for the opposite direction.
  const Header* header = i > j ? Load(i, j) : Load(j, i);
  if (header == nullptr) return 0;
  TransformMovingOnto(header->transform, i < j, rotation, first, second);
  return 1;
}

// Returns false in every case, so that callers can report and fail in one statement; only the
// first failure is logged.
bool SuperpositionSpool::Report(const char* what) {
  if (!failed_) ErrorMsg(0, "Failed to %s the temporary position records of the MaxSub file", what);
  failed_ = true;
  return false;
}

bool SuperpositionSpool::CopyTo(std::uint32_t i, std::uint32_t j, std::FILE* out) {
  if (file_ == nullptr) return Report("write");
  if (failed_) return false;
  // A pair that was not spooled has no words, which counts as success with nothing written.
  if (!(j < i && i < n_) || offsets_[TriangleIndex(i, j)] == kNotSpooled) return true;
  const Header* header = Load(i, j);
  if (header == nullptr) return false;
  std::uint64_t offset = offsets_[TriangleIndex(i, j)] + sizeof(Header);
  buffer_.resize(kCopyChunk);
  // Copies in pieces of at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928.
  for (std::uint32_t left = header->bytes; left > 0;) {
    const std::size_t want = left < kCopyChunk ? left : kCopyChunk;
    if (!ReadAt(file_, offset, &buffer_[0], want)) return Report("read back");
    // The result covers the spool alone; a failed write to out shows only in that stream's error
    // flag.
    std::fwrite(buffer_.data(), 1, want, out);
    offset += want;
    left -= static_cast<std::uint32_t>(want);
  }
  return true;
}

}  // namespace pelorvaine

// One reading layer over plain files, standard input, gzip (zlib) and bzip2
// (libbz2) streams, with a single translation of each library's status codes.
#ifndef PELORVAINE_PDB_COMPRESSED_INPUT_H
#define PELORVAINE_PDB_COMPRESSED_INPUT_H

#include <cstddef>
#include <cstdio>
#include <memory>

namespace pelorvaine {

// Closes a stream unless it is standard input: "-" may be read more than
// once in a run, and a second read must find end of input, not a closed
// stream.
struct InputFileCloser {
  void operator()(std::FILE* stream) const;
};
using InputFile = std::unique_ptr<std::FILE, InputFileCloser>;

// Opens `path` for binary reading; "-" is standard input. Null on failure,
// with errno saying why; a directory is refused (EISDIR) here, as reading
// one would only fail later and without a reason.
InputFile OpenInputFile(const char* path);
// The same for a path that names a file, "-" included.
InputFile OpenNamedFile(const char* path);

// Where a decompressing stream stands after its last read.
enum class InputStatus {
  kOk,     // more data may follow
  kEnd,    // the compressed data ended cleanly
  kError,  // the library reported a fault (corrupt or truncated data, I/O)
};

// A decompressing input stream. Reads hand out every decoded byte, also the
// bytes that arrive together with the end of the data.
class CompressedInput {
 public:
  ~CompressedInput();
  CompressedInput(const CompressedInput&) = delete;
  CompressedInput& operator=(const CompressedInput&) = delete;

  // gzip file through zlib (mode "rb"); null when it cannot be opened.
  static std::unique_ptr<CompressedInput> OpenGzip(const char* path);
  // bzip2 file through libbz2 (mode "rb"); null when it cannot be opened.
  static std::unique_ptr<CompressedInput> OpenBzip2(const char* path);
  // bzip2 decoding of the rest of an open stream (a chain file's data after
  // its text header); null when the decompressor cannot start.
  static std::unique_ptr<CompressedInput> AttachBzip2(InputFile stream);

  // Reads up to `size` bytes; returns how many were read. After a return
  // of 0, or whenever status() is no longer kOk, reading is over.
  std::size_t Read(char* buffer, std::size_t size);
  InputStatus status() const { return status_; }
  // The library's reason for the last fault ("" when there was none).
  const char* errorText() const { return errorText_; }
  // Ends decoding; false when the library reports a fault on closing.
  bool Close();

 private:
  struct Handle;
  explicit CompressedInput(std::unique_ptr<Handle> handle);

  std::unique_ptr<Handle> handle_;
  InputStatus status_ = InputStatus::kOk;
  const char* errorText_ = "";
};

}  // namespace pelorvaine

#endif

// One reading layer over plain files, standard input, gzip (zlib) and bzip2
// (libbz2) streams, with a single translation of each library's status codes.
#include "pdb/compressed_input.h"

#include <bzlib.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace pelorvaine {

// Decodes gzip and bzip2 data into a caller's buffer through one Read call. A factory function
// builds a Handle that holds either a zlib stream or a bzip2 decoder with the FILE under it, and
// Read and Close branch on which of the two is set. Read turns the library's code into a status
// and a text kept in the object, and a status other than kOk makes later reads return 0. The
// destructor calls Close, so an explicit call is needed only to learn whether closing failed.
void InputFileCloser::operator()(std::FILE* stream) const {
  if (stream != nullptr && stream != stdin) std::fclose(stream);
}

InputFile OpenNamedFile(const char* path) {
  InputFile file(std::fopen(path, "rb"));
  struct stat status;
  if (file && fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    // The stream is closed before errno is set, because fclose may change errno itself.
    file.reset();
    errno = EISDIR;
  }
  return file;
}

InputFile OpenInputFile(const char* path) {
  if (std::strcmp(path, "-") == 0) return InputFile(stdin);
  return OpenNamedFile(path);
}

namespace {

struct Translation {
  InputStatus status;
  const char* text;
};

Translation TranslateZlib(int code) {
  switch (code) {
    case Z_OK: return {InputStatus::kOk, ""};
    case Z_STREAM_END: return {InputStatus::kEnd, ""};
    case Z_BUF_ERROR: return {InputStatus::kError, "gzip data end early (truncated file)"};
    case Z_DATA_ERROR: return {InputStatus::kError, "gzip data are corrupt"};
    case Z_MEM_ERROR: return {InputStatus::kError, "out of memory while decompressing"};
    case Z_ERRNO: return {InputStatus::kError, "read error on the gzip file"};
    default: return {InputStatus::kError, "gzip stream error"};
  }
}

Translation TranslateBzip2(int code) {
  switch (code) {
    case BZ_OK: return {InputStatus::kOk, ""};
    case BZ_STREAM_END: return {InputStatus::kEnd, ""};
    case BZ_UNEXPECTED_EOF: return {InputStatus::kError, "bzip2 data end early (truncated file)"};
    case BZ_DATA_ERROR: return {InputStatus::kError, "bzip2 data are corrupt"};
    case BZ_DATA_ERROR_MAGIC: return {InputStatus::kError, "not bzip2 data"};
    case BZ_MEM_ERROR: return {InputStatus::kError, "out of memory while decompressing"};
    case BZ_IO_ERROR: return {InputStatus::kError, "read error on the bzip2 file"};
    default: return {InputStatus::kError, "bzip2 stream error"};
  }
}

// Both libraries report the bytes read as an int. A larger request is cut to INT_MAX, so one Read
// may return less than was asked for and the caller has to loop.
int ClampedSize(std::size_t size) {
  return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

}  // namespace

// The factories set exactly one of gz and bz.
struct CompressedInput::Handle {
  gzFile gz = nullptr;
  InputFile file;  // under the bzip2 decompressor
  BZFILE* bz = nullptr;
};

CompressedInput::CompressedInput(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

CompressedInput::~CompressedInput() { Close(); }

std::unique_ptr<CompressedInput> CompressedInput::OpenGzip(const char* path) {
  gzFile gz = gzopen(path, "rb");
  if (gz == nullptr) return nullptr;
  auto handle = std::make_unique<Handle>();
  handle->gz = gz;
  return std::unique_ptr<CompressedInput>(new CompressedInput(std::move(handle)));
}

std::unique_ptr<CompressedInput> CompressedInput::OpenBzip2(const char* path) {
  InputFile file = OpenInputFile(path);
  if (!file) return nullptr;
  return AttachBzip2(std::move(file));
}

std::unique_ptr<CompressedInput> CompressedInput::AttachBzip2(InputFile stream) {
  if (!stream) return nullptr;
  int code = BZ_OK;
  // Decoding starts at the stream's current position, which lets a caller read a text header
  // first. On failure the local `stream` still owns the FILE and closes it on return.
  BZFILE* bz = BZ2_bzReadOpen(&code, stream.get(), 0, 0, nullptr, 0);
  if (bz == nullptr || code != BZ_OK) {
    if (bz != nullptr) BZ2_bzReadClose(&code, bz);
    return nullptr;
  }
  auto handle = std::make_unique<Handle>();
  handle->file = std::move(stream);
  handle->bz = bz;
  return std::unique_ptr<CompressedInput>(new CompressedInput(std::move(handle)));
}

std::size_t CompressedInput::Read(char* buffer, std::size_t size) {
  if (!handle_ || status_ != InputStatus::kOk || size == 0) return 0;
  Translation result{InputStatus::kOk, ""};
  int count = 0;
  if (handle_->gz != nullptr) {
    count = gzread(handle_->gz, buffer, static_cast<unsigned>(ClampedSize(size)));
    int code = Z_OK;
    gzerror(handle_->gz, &code);
    result = TranslateZlib(code);
    // zlib reports a clean end only as a read of nothing.
    if (result.status == InputStatus::kOk && count == 0) result.status = InputStatus::kEnd;
    // A negative count must not reach the cast to size_t, where it would become a huge length. A
    // positive count is kept even with an error status, so bytes decoded before a truncation are
    // still handed out.
    if (count < 0) {
      count = 0;
      if (result.status != InputStatus::kError) result = TranslateZlib(Z_STREAM_ERROR);
    }
  } else {
    int code = BZ_OK;
    // The last bytes can arrive together with BZ_STREAM_END, so only an error clears the count.
    count = BZ2_bzRead(&code, handle_->bz, buffer, ClampedSize(size));
    result = TranslateBzip2(code);
    if (result.status == InputStatus::kError) count = 0;
  }
  status_ = result.status;
  errorText_ = result.text;
  return static_cast<std::size_t>(count);
}

bool CompressedInput::Close() {
  // A second Close finds no handle and returns true.
  if (!handle_) return true;
  bool ok = true;
  if (handle_->gz != nullptr) {
    const int code = gzclose(handle_->gz);
    // gzclose repeats a truncation that the reads have already reported.
    ok = code == Z_OK || (code == Z_BUF_ERROR && status_ == InputStatus::kError);
  } else if (handle_->bz != nullptr) {
    int code = BZ_OK;
    // This frees the decoder but leaves the FILE open. The handle's reset closes it afterwards, as
    // the decoder needs it until here.
    BZ2_bzReadClose(&code, handle_->bz);
    ok = code == BZ_OK;
  }
  handle_.reset();
  return ok;
}

}  // namespace pelorvaine

// A file the program writes, with every write and the close checked.
#include "support/output_file.h"

#include <cstdarg>

namespace pelorvaine {

// buffer_ is declared before stream_, so the stream is handed a buffer that already exists.
OutputFile::OutputFile() : buffer_(*this), stream_(&buffer_) {}

OutputFile::OutputFile(const char* path, const char* mode) : OutputFile() { Open(path, mode); }

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const char* path, const char* mode) {
  // Close has to run before path_ changes, because its error message names the old path. Its
  // result is dropped here: the return value speaks for the new file.
  Close();
  path_ = path != nullptr ? path : "";
  failed_ = false;
  stream_.clear();
  file_ = path != nullptr ? std::fopen(path, mode) : nullptr;
  return file_ != nullptr;
}

void OutputFile::Print(const char* format, ...) {
  if (file_ == nullptr) return;
  va_list args;
  va_start(args, format);
  if (std::vfprintf(file_, format, args) < 0) failed_ = true;
  va_end(args);
}

void OutputFile::Puts(const char* text) {
  if (file_ != nullptr && std::fputs(text, file_) == EOF) failed_ = true;
}

void OutputFile::Write(const char* data, std::size_t length) {
  if (file_ != nullptr && std::fwrite(data, 1, length, file_) != length) failed_ = true;
}

bool OutputFile::Close() {
  if (file_ == nullptr) return true;
  std::FILE* file = file_;
  file_ = nullptr;
  // ferror must be read while the stream is still open; fclose then runs even after a failed
  // write, so the handle is released either way.
  const bool written = !failed_ && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  ErrorMsg(0, "Failed to write output file '%s'", path_.c_str());
  return false;
}

OutputFile::FileBuffer::int_type OutputFile::FileBuffer::overflow(int_type c) {
  // An eof argument carries no character to write; returning a value other than eof reports
  // success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  owner_.Write(&byte, 1);
  return c;
}

std::streamsize OutputFile::FileBuffer::xsputn(const char* data, std::streamsize count) {
  owner_.Write(data, static_cast<std::size_t>(count));
  // The full count is returned even after a failed write; the failure stays in failed_ until Close
  // reports it.
  return count;
}

}  // namespace pelorvaine

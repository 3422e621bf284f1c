// A file the program writes: opened and closed under RAII, every write and
// the close checked, so that a full disk never passes for a written result.
#ifndef PELORVAINE_SUPPORT_OUTPUT_FILE_H
#define PELORVAINE_SUPPORT_OUTPUT_FILE_H

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

#include "support/logger.h"

namespace pelorvaine {

class OutputFile {
 public:
  OutputFile();
  // Opens the path; is_open() tells whether it worked (the caller reports).
  explicit OutputFile(const char* path, const char* mode = "w");
  // A file still open is closed, and a failed write reported, as by Close.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the path, closing a file already open; false when it cannot.
  bool Open(const char* path, const char* mode = "w");
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  std::FILE* get() const { return file_; }

  void Print(const char* format, ...) PELORVAINE_PRINTF(2, 3);
  void Puts(const char* text);
  void Write(const char* data, std::size_t length);
  // Stream operators write through to the same file, in order with Print.
  std::ostream& stream() { return stream_; }

  // Closes the file; false, reported as "Failed to write output file", when
  // any write or the close itself failed (a full disk shows only when the
  // buffer is flushed). True when no file was open.
  bool Close();

 private:
  // Hands every character straight to the C stream, so that stream output
  // and printf output keep their order.
  class FileBuffer : public std::streambuf {
   public:
    explicit FileBuffer(OutputFile& owner) : owner_(owner) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

   private:
    OutputFile& owner_;
  };

  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
  FileBuffer buffer_;
  std::ostream stream_;
};

}  // namespace pelorvaine

#endif

// Test helpers for structure-file tests: plain, gzip and bzip2 copies of a
// text made with zlib and libbz2 directly, beside the shared test helpers.
#ifndef PELORVAINE_TESTS_PDB_FILE_FIXTURES_H
#define PELORVAINE_TESTS_PDB_FILE_FIXTURES_H

#include <bzlib.h>
#include <zlib.h>

#include <string>

#include "tests/test_support.h"

namespace pelorvaine::testing {

inline std::string GzipBytes(const std::string& text) {
  z_stream stream{};
  // 15 + 16: zlib's window with a gzip wrapper.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&stream, text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string Bzip2Bytes(const std::string& text) {
  std::string out(text.size() + text.size() / 100 + 1024, '\0');
  unsigned length = static_cast<unsigned>(out.size());
  if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.data()),
                               static_cast<unsigned>(text.size()), 9, 0, 30) != BZ_OK) {
    return "";
  }
  out.resize(length);
  return out;
}

}  // namespace pelorvaine::testing

#endif

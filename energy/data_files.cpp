// Shared pieces of the energy terms' data-file readers.
#include "energy/data_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pdb/fixed_fields.h"
#include "support/logger.h"
#include "support/strings.h"

namespace pelorvaine {

// Failure is only logged, so the caller must test the returned handle before reading.
InputFile OpenDataFile(const char* path, const char* kind) {
  InputFile file(std::fopen(path, "r"));
  if (!file) ErrorMsg(0, "Failed to open %s file '%s' - %s", kind, path, UnknownErrorText());
  return file;
}

std::string DefaultDataPath(const char* variable, const char* fileUnderHome) {
  // A variable set to an empty string still counts as set and gives an empty path.
  if (const char* value = std::getenv(variable)) return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + fileUnderHome;
}

bool ReadDecimalWord(const char* word, double* value) {
  // Checked before conversion because strtod by itself would also take hexadecimal, infinities and
  // trailing text.
  if (word == nullptr || !IsDecimalField(word, std::strlen(word))) return false;
  *value = std::strtod(word, nullptr);
  return std::isfinite(*value);
}

bool ReadDecimalWord(const char* word, float* value) {
  if (word == nullptr || !IsDecimalField(word, std::strlen(word))) return false;
  *value = std::strtof(word, nullptr);
  // A 1 followed by 39 zeros fails here but passes as a double.
  return std::isfinite(*value);
}

}  // namespace pelorvaine

// Numbers read from fixed-width fields of a record in place (pointer and
// width), with the C library's atoi and atof rules.
#ifndef PELORVAINE_PDB_FIXED_FIELDS_H
#define PELORVAINE_PDB_FIXED_FIELDS_H

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace pelorvaine {

// Widest field these read; wider fields are cut to it.
constexpr std::size_t kMaxFieldWidth = 15;

inline int FieldInteger(const char* field, std::size_t width) {
  char text[kMaxFieldWidth + 1];
  if (width > kMaxFieldWidth) width = kMaxFieldWidth;
  std::memcpy(text, field, width);
  text[width] = '\0';
  return std::atoi(text);
}

inline double FieldReal(const char* field, std::size_t width) {
  char text[kMaxFieldWidth + 1];
  if (width > kMaxFieldWidth) width = kMaxFieldWidth;
  std::memcpy(text, field, width);
  text[width] = '\0';
  return std::atof(text);
}

}  // namespace pelorvaine

#endif

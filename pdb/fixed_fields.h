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

// True when the field holds one decimal number, blanks around it allowed:
// an optional sign, digits with at most one point (at least one digit), and
// an optional exponent. Blank fields, words, hexadecimal numbers and the
// names of infinity and not-a-number are not decimal numbers.
inline bool IsDecimalField(const char* field, std::size_t width) {
  const char* p = field;
  const char* end = field + width;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (p < end && *p == ' ') ++p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  int digits = 0;
  while (p < end && digit(*p)) ++p, ++digits;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && digit(*p)) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !digit(*p)) return false;
    while (p < end && digit(*p)) ++p;
  }
  while (p < end && *p == ' ') ++p;
  return p == end;
}

}  // namespace pelorvaine

#endif

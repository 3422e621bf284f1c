// Test helpers for the rotamer libraries: library text lines, raw 128-byte
// records encoded here field by field (big-endian, at the file offsets), and
// small libraries that cover every residue type.
#ifndef PELORVAINE_TESTS_SIDECHAIN_ROTAMER_FIXTURES_H
#define PELORVAINE_TESTS_SIDECHAIN_ROTAMER_FIXTURES_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace pelorvaine::testing {

inline const char* const kTypeNames[20] = {"GLY", "CYS", "ASP", "GLU", "PHE", "ALA", "HIS",
                                           "ILE", "LYS", "LEU", "MET", "ASN", "PRO", "GLN",
                                           "ARG", "SER", "THR", "VAL", "TRP", "TYR"};

// One backbone-dependent text record (angles in degrees).
inline std::string BbdepLine(const std::string& name, double phi, double psi, int r1, int r2,
                             double probability, double chi1 = 60.0, double chi2 = 180.0,
                             double chi3 = 0.0, double chi4 = 0.0) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%s %.1f %.1f 7 %d %d 0 0 %.6f %.2f %.2f %.2f %.2f 10 11 12 13\n", name.c_str(),
                phi, psi, r1, r2, probability, chi1, chi2, chi3, chi4);
  return line;
}

// One backbone-independent text record; the probability in percent.
inline std::string BbindLine(const std::string& name, int r1, int r2, int r3, int r4,
                             double percent, double chi1 = 60.0, double chi2 = 180.0,
                             double chi3 = 0.0, double chi4 = 0.0) {
  char line[256];
  std::snprintf(line, sizeof line, "%s %d %d %d %d 0 12 %.4f 0 0 0 %.2f 9 %.2f 9 %.2f 9 %.2f 9\n",
                name.c_str(), r1, r2, r3, r4, percent, chi1, chi2, chi3, chi4);
  return line;
}

// A backbone-independent library with one 100 % record of every type but
// GLY and ALA (bins 1 for the chis each type has).
inline std::string CompleteBbindLibrary() {
  std::string text;
  for (int t = 1; t < 20; ++t) {
    if (t != 5) text += BbindLine(kTypeNames[t], 1, 0, 0, 0, 100.0);
  }
  return text;
}

// The fields of a raw record as the file lays them out.
struct RawRecord {
  uint32_t index = 0;
  uint32_t category = 0;
  int16_t rank = 0;
  int16_t type = 0;
  double phi = 0.0;
  double psi = 0.0;
  uint32_t count = 0;
  int16_t bins[4] = {0, 0, 0, 0};
  // probability, relativeEnergy, probabilityEnergy, chi1..chi4, sigma1..sigma4
  double values[11] = {};
};

inline void PutBytes(std::string* out, uint64_t value, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out->push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

inline void PutDoubleBytes(std::string* out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutBytes(out, bits, 8);
}

inline std::string EncodeRaw(const RawRecord& r) {
  std::string b;
  PutBytes(&b, r.index, 4);
  PutBytes(&b, r.category, 4);
  PutBytes(&b, static_cast<uint16_t>(r.rank), 2);
  PutBytes(&b, static_cast<uint16_t>(r.type), 2);
  PutDoubleBytes(&b, r.phi);
  PutDoubleBytes(&b, r.psi);
  PutBytes(&b, r.count, 4);
  for (int16_t bin : r.bins) PutBytes(&b, static_cast<uint16_t>(bin), 2);
  for (double v : r.values) PutDoubleBytes(&b, v);
  return b;
}

inline uint64_t GetBytes(const std::string& b, size_t offset, int bytes) {
  uint64_t value = 0;
  for (int k = 0; k < bytes; ++k) value = (value << 8) | static_cast<unsigned char>(b[offset + k]);
  return value;
}

inline double GetDoubleBytes(const std::string& b, size_t offset) {
  const uint64_t bits = GetBytes(b, offset, 8);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace pelorvaine::testing

#endif

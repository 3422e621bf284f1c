// Big-endian fields of binary records: 16- and 32-bit integers and IEEE 754
// binary64 doubles, read from and written to byte buffers one by one.
#ifndef PELORVAINE_SUPPORT_BIG_ENDIAN_H
#define PELORVAINE_SUPPORT_BIG_ENDIAN_H

#include <cstdint>
#include <cstring>

namespace pelorvaine {

inline uint64_t GetBigEndian(const unsigned char* p, int bytes) {
  uint64_t value = 0;
  for (int k = 0; k < bytes; ++k) value = (value << 8) | p[k];
  return value;
}

inline void PutBigEndian(unsigned char* p, uint64_t value, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) {
    p[k] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

inline uint32_t GetBigEndianUint32(const unsigned char* p) {
  return static_cast<uint32_t>(GetBigEndian(p, 4));
}

inline int16_t GetBigEndianInt16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(GetBigEndian(p, 2)));
}

inline double GetBigEndianDouble(const unsigned char* p) {
  const uint64_t bits = GetBigEndian(p, 8);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void PutBigEndianDouble(unsigned char* p, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutBigEndian(p, bits, 8);
}

}  // namespace pelorvaine

#endif

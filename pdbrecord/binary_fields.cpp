// Big-endian fields of the PDB record streams.
#include "pdbrecord/binary_fields.h"

#include <cstring>

namespace pelorvaine::binary_fields {

namespace {

// Shifts pick the bytes by value, so the host's own byte order plays no part: 0x01020304 goes out
// as 01 02 03 04.
void WriteBigEndian(std::ostream& out, std::uint32_t bits) {
  const char bytes[4] = {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                         static_cast<char>(bits >> 8), static_cast<char>(bits)};
  out.write(bytes, sizeof bytes);
}

bool ReadBigEndian(std::istream& in, std::uint32_t& bits) {
  unsigned char bytes[4];
  // The caller's bits are assigned only once all four bytes are in, which lets the readers built
  // on this leave their value alone on a short read.
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
  // Widening to 32 unsigned bits before the shift keeps a top byte of 0x80 or more out of the sign
  // bit of an int.
  bits = (static_cast<std::uint32_t>(bytes[0]) << 24) |
         (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
  return true;
}

}  // namespace

void WriteChar(std::ostream& out, char value) { out.put(value); }

void WriteInt32(std::ostream& out, std::int32_t value) {
  WriteBigEndian(out, static_cast<std::uint32_t>(value));
}

void WriteUInt32(std::ostream& out, std::uint32_t value) { WriteBigEndian(out, value); }

void WriteFloat(std::ostream& out, float value) {
  std::uint32_t bits;
  // Copies the bit pattern, not the number; with IEEE floats 1.0f is stored as 3F 80 00 00.
  std::memcpy(&bits, &value, sizeof bits);
  WriteBigEndian(out, bits);
}

void WriteText(std::ostream& out, const std::string& text, std::size_t width) {
  std::string field(width, '\0');
  // One byte fewer than the field is copied, so a NUL remains at the end: "ABCDEF" in a width of 5
  // becomes "ABCD" and a NUL.
  text.copy(field.data(), width - 1);
  out.write(field.data(), static_cast<std::streamsize>(width));
}

bool ReadChar(std::istream& in, char& value) {
  char byte;
  if (!in.get(byte)) return false;
  value = byte;
  return true;
}

bool ReadInt32(std::istream& in, std::int32_t& value) {
  std::uint32_t bits;
  if (!ReadBigEndian(in, bits)) return false;
  value = static_cast<std::int32_t>(bits);
  return true;
}

bool ReadUInt32(std::istream& in, std::uint32_t& value) { return ReadBigEndian(in, value); }

bool ReadFloat(std::istream& in, float& value) {
  std::uint32_t bits;
  if (!ReadBigEndian(in, bits)) return false;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

bool ReadText(std::istream& in, std::size_t width, std::string& text) {
  std::string field(width, '\0');
  if (!in.read(field.data(), static_cast<std::streamsize>(width))) return false;
  field[width - 1] = '\0';
  text.assign(field.c_str());
  return true;
}

}  // namespace pelorvaine::binary_fields

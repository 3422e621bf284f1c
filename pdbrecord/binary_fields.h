// Fields of the big-endian binary records of PDB atoms, residues and chains,
// written and read one at a time so that the layout never depends on how the
// compiler packs a struct.
#ifndef PELORVAINE_PDBRECORD_BINARY_FIELDS_H
#define PELORVAINE_PDBRECORD_BINARY_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace pelorvaine::binary_fields {

void WriteChar(std::ostream& out, char value);
void WriteInt32(std::ostream& out, std::int32_t value);
void WriteUInt32(std::ostream& out, std::uint32_t value);
void WriteFloat(std::ostream& out, float value);
// The first width - 1 characters of the text, then NUL bytes up to width.
void WriteText(std::ostream& out, const std::string& text, std::size_t width);

// Each reader returns false when the stream ends before the whole field is
// read; the value is then left as it was.
bool ReadChar(std::istream& in, char& value);
bool ReadInt32(std::istream& in, std::int32_t& value);
bool ReadUInt32(std::istream& in, std::uint32_t& value);
bool ReadFloat(std::istream& in, float& value);
// width bytes; the last is taken as NUL whatever it holds, and the text ends
// at the first NUL.
bool ReadText(std::istream& in, std::size_t width, std::string& text);

}  // namespace pelorvaine::binary_fields

#endif

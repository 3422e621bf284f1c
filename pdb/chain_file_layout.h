// Byte layout of the program's own chain files, kept in one place for their
// reader and their writer: the big-endian fields and records of ".bin"
// files, and the header terms and atom records of ".pz2" files.
#ifndef PELORVAINE_PDB_CHAIN_FILE_LAYOUT_H
#define PELORVAINE_PDB_CHAIN_FILE_LAYOUT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pdb/chain_stats.h"
#include "pdb/names.h"

namespace pelorvaine::chain_file_layout {

// --- Binary chain files -------------------------------------------------------

// A full-form file opens with this 16-bit word (bytes FF 9C); a backbone-form
// file has no header and starts with its first record.
constexpr int16_t kFullFormHeader = -100;

// Record of one residue: residue type (16 bits), residue number (16 bits,
// full form only; not significant in the backbone form), then x, y, z of each
// record atom as 32-bit floats; the full form adds phi, psi and omega as
// floats and the secondary-structure code as one byte, then padding.
constexpr std::size_t kFullRecordSize = 80;
constexpr std::size_t kBackboneRecordSize = 40;
constexpr std::size_t kResidueNumberOffset = 2;
constexpr std::size_t kAtomsOffset = 4;
constexpr std::size_t kAtomSize = 12;
constexpr std::size_t kPhiOffset = 64;
constexpr std::size_t kPsiOffset = 68;
constexpr std::size_t kOmegaOffset = 72;
constexpr std::size_t kSsCodeOffset = 76;

constexpr std::size_t RecordSize(bool full) { return full ? kFullRecordSize : kBackboneRecordSize; }

// The record atoms in their order: the backbone form holds the first three,
// the full form all five, or four for a glycine, which has no CB.
struct RecordAtom {
  const char* pdbName;  // as the reader names the atom
  const char* label;    // as messages name it
};
constexpr RecordAtom kRecordAtoms[5] = {
    {" N  ", "N"}, {" CA ", "CA"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "CB"}};

constexpr int RecordAtomCount(bool full, ResidueType type) {
  return !full ? 3 : (type != kGlycine ? 5 : 4);
}

inline int16_t GetInt16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

inline void PutInt16(unsigned char* p, int value) {
  const auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
  p[0] = static_cast<unsigned char>(bits >> 8);
  p[1] = static_cast<unsigned char>(bits & 0xFF);
}

inline float GetFloat(const unsigned char* p) {
  const uint32_t bits = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                        (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void PutFloat(unsigned char* p, double value) {
  const float single = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &single, sizeof bits);
  for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(bits >> (24 - 8 * k));
}

// --- Compressed chain files ---------------------------------------------------

// A text line of colon-separated fields (chain number, iterations, refine,
// temperature, then the header terms), written to the file itself, then a
// bzip2 stream of fixed-width atom records.
constexpr int kHeaderLeadingFields = 4;

// The header terms in field order, and the mask bit that a non-zero value
// sets when the file is read back.
struct HeaderTerm {
  double ChainStats::*value;
  bool secondMask;
  uint32_t bit;
};
constexpr int kHeaderTermCount = 18;
constexpr int kHeaderFieldCount = kHeaderLeadingFields + kHeaderTermCount;
constexpr HeaderTerm kHeaderTerms[kHeaderTermCount] = {
    {&ChainStats::Energy, true, 0x20000}, {&ChainStats::RoG, false, 0x1},
    {&ChainStats::RoGE, false, 0x200},    {&ChainStats::CO, false, 0x8},
    {&ChainStats::CE, false, 0x400},      {&ChainStats::PP, false, 0x2},
    {&ChainStats::SP, false, 0x4},        {&ChainStats::PPP, false, 0x8000},
    {&ChainStats::SPP, false, 0x10000},   {&ChainStats::SE, false, 0x10},
    {&ChainStats::HO, false, 0x2000000},  {&ChainStats::HOS, false, 0x8000000},
    {&ChainStats::HOL, false, 0x10000000}, {&ChainStats::TR, false, 0x100},
    {&ChainStats::MS, false, 0x800},      {&ChainStats::TM, false, 0x2000},
    {&ChainStats::RMS, false, 0x4000},    {&ChainStats::SSm, false, 0x20},
};

// Atom record columns ("%2d%4s%4d%8.3f%8.3f%8.3f"): residue type, atom name,
// residue number, then three coordinates of eight characters each.
constexpr std::size_t kAtomRecordSize = 34;
constexpr std::size_t kAtomNameColumn = 2;
constexpr std::size_t kResidueNumberColumn = 6;
constexpr std::size_t kCoordinatesColumn = 10;

// Both readers refuse a non-finite coordinate, and the compressed writer
// does not write one.
template <typename Real>
bool AllFinite(const Real xyz[3]) {
  return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

}  // namespace pelorvaine::chain_file_layout

#endif

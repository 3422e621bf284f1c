// Test helpers for the PDB record objects: atoms made field by field, binary
// records hand-assembled, or kept in a file and opened for reading.
#ifndef PELORVAINE_TESTS_PDBRECORD_RECORD_FIXTURES_H
#define PELORVAINE_TESTS_PDBRECORD_RECORD_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdbrecord/pdb_atom.h"
#include "pdbrecord/pdb_residue.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/test_support.h"

namespace pelorvaine::testing {

struct AtomFields {
  std::int32_t serial;
  const char* name;
  char altLoc;
  const char* resName;
  char chainID;
  std::int32_t resSeq;
  char iCode;
  float x, y, z, occupancy, tempFactor;
  const char* segID;
  const char* element;
  const char* charge;
};

inline PdbAtom MakeAtom(const AtomFields& f) {
  PdbAtom atom;
  atom.setSerial(f.serial);
  atom.setName(f.name);
  atom.setAltLoc(f.altLoc);
  atom.setResName(f.resName);
  atom.setChainID(f.chainID);
  atom.setResSeq(f.resSeq);
  atom.setICode(f.iCode);
  atom.setX(f.x);
  atom.setY(f.y);
  atom.setZ(f.z);
  atom.setOccupancy(f.occupancy);
  atom.setTempFactor(f.tempFactor);
  atom.setSegID(f.segID);
  atom.setElement(f.element);
  atom.setCharge(f.charge);
  return atom;
}

// A backbone or side-chain atom of chain A with every text at its full
// width, so that ATOM lines and binary records both carry it whole.
inline PdbAtom ResidueAtom(std::int32_t serial, const char* name, const char* resName,
                           std::int32_t resSeq, char altLoc = ' ', char iCode = ' ') {
  return MakeAtom({serial, name, altLoc, resName, 'A', resSeq, iCode, 1.5f * serial, -2.25f,
                   0.125f * resSeq, 1.0f, 20.5f, "SEGA", " C", "  "});
}

// One setter per field of a residue, each to a value that differs from the
// cleared one and from the residues of these tests (number 5, chain A).
struct ResidueChange {
  const char* name;
  void (*change)(PdbResidue&);
};

inline const ResidueChange kResidueChanges[] = {
    {"altLoc", [](PdbResidue& r) { r.setAltLoc('B'); }},
    {"resName", [](PdbResidue& r) { r.setResName("GLY"); }},
    {"chainID", [](PdbResidue& r) { r.setChainID('Q'); }},
    {"resSeq", [](PdbResidue& r) { r.setResSeq(7); }},
    {"iCode", [](PdbResidue& r) { r.setICode('A'); }},
    {"equivalence", [](PdbResidue& r) { r.setEquivalence(4); }},
    {"shortResName", [](PdbResidue& r) { r.setShortResName('A'); }},
};

// Serial numbers of the residue's atoms in order.
inline std::vector<std::int32_t> Serials(const PdbResidue& residue) {
  std::vector<std::int32_t> serials;
  for (unsigned long j = 0; j < residue.noOfPdbAtoms(); ++j) {
    serials.push_back(residue.pdbAtom(j)->serial());
  }
  return serials;
}

// Bytes put in a file of their own and opened for reading.
class BinaryFile {
 public:
  explicit BinaryFile(const std::string& bytes) : path_(dir_.File("record.bin")) {
    WritePlain(path_, bytes);
    in_.open(path_, std::ios::binary);
  }
  std::ifstream& in() { return in_; }
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  std::ifstream in_;
};

// Bytes of a record written by an object's write().
template <typename Record>
std::string RecordBytes(const Record& record) {
  std::ostringstream out(std::ios::binary);
  record.write(out);
  return out.str();
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// One atom hand-assembled: big-endian numbers, NUL-ended texts.
inline const std::string kAtomRecord = Bytes({
    0x00, 0x00, 0x01, 0x02,        // serial 258
    ' ', 'C', 'A', ' ', 0x00,      // name
    'A',                           // altLoc
    'G', 'L', 'Y', 0x00,           // resName
    'B',                           // chainID
    0xFF, 0xFF, 0xFF, 0xFE,        // resSeq -2
    'C',                           // iCode
    0x3F, 0x80, 0x00, 0x00,        // x 1.0
    0xC0, 0x00, 0x00, 0x00,        // y -2.0
    0x3F, 0x00, 0x00, 0x00,        // z 0.5
    0x3F, 0x80, 0x00, 0x00,        // occupancy 1.0
    0x41, 0xA0, 0x00, 0x00,        // tempFactor 20.0
    'A', 'B', 0x00, 0x00, 0x00,    // segID
    'C', 0x00, 0x00,               // element
    '1', '+', 0x00,                // charge
});

inline const AtomFields kRecordAtom = {258,  " CA ", 'A',   "GLY", 'B', -2,  'C', 1.0f,
                                       -2.0f, 0.5f,  1.0f, 20.0f, "AB", "C", "1+"};

}  // namespace pelorvaine::testing

#endif

// The position record, one selected atom of a chain and the unit on which
// every comparison works, and owned arrays of them.
#ifndef PELORVAINE_COMPARE_POSITION_RECORD_H
#define PELORVAINE_COMPARE_POSITION_RECORD_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelorvaine {

// One selected atom of a chain (a C-alpha unless backbone records are asked
// for).
struct PositionRecord {
  PositionRecord() = default;

  double x = 0.0, y = 0.0, z = 0.0;
  double distance2 = 0.0;           // squared distance to the partner after the latest fit
  std::int32_t resSeq = 0;
  char iCode = ' ';
  std::int32_t index = 0;           // position in its array at extraction (C-alpha ordinal)
  std::int32_t partner = -1;        // index of the mapped record of the other array
  std::int32_t sourceIndex = 0;     // index in the caller's array (work copies)
  std::int32_t seedFlag = 0;
  std::int32_t selectedFlag = 0;
  std::int32_t subsetFlag = 0;
  std::int16_t atomIndex = 0;       // AtomIndexFromName of the atom name; 1 = CA
  std::uint32_t residueNameCode = 0;
  std::int32_t key = 0;             // ((resSeq * 256) + iCode) * 256 + atomIndex
  char oneLetter = 'X';
  char ssCode = '-';
  // Index of the atom's residue in its chain: differs from `index` once a
  // residue without a C-alpha precedes the record, and is what the scripts
  // select by.
  std::int32_t residueIndex = -1;

  // Single records come from 1024-record blocks shared by all threads; arrays
  // use the general allocator.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
};

// An owned array of position records.
struct PositionArray {
  std::unique_ptr<PositionRecord[]> records;
  unsigned count = 0;

  PositionRecord* data() const { return records.get(); }
  bool empty() const { return count == 0; }
};

// The records of one reference chain, kept between comparisons.
using ReferenceSlot = PositionArray;

// Number of records whose atomIndex is 1 (C-alpha).
unsigned CountCalphaRecords(const PositionRecord* records, unsigned n);

}  // namespace pelorvaine

#endif

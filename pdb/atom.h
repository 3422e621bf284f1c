// Atom and FullAtom (one PDB atom, drawn from per-class pools) and the order
// in which the atoms of a chain are sorted.
#ifndef PELORVAINE_PDB_ATOM_H
#define PELORVAINE_PDB_ATOM_H

#include <cstddef>
#include <cstdint>

#include "pdb/names.h"

namespace pelorvaine {

struct Residue;

// The readers refuse a coordinate of this size or more: eight PDB columns
// hold none without an exponent, so only a damaged file has one, and it
// would wreck every score.
constexpr double kLargestCoordinate = 1e8;

// Flags of an atom: the bits of its name plus the side-chain reference bit
// (CA of glycine gets 0xC000000, CB of every other type 0x4000000).
AtomFlags ComputeAtomFlags(const char* atomName, ResidueType type);

// Link of the atoms of one cell of a spatial grid.
struct GridEntry {
  GridEntry* gridNext = nullptr;
};

class Atom : public GridEntry {
 public:
  Atom(double x, double y, double z, const char* atomName, const char* residueName,
       short residueNumber, char insertionCode);
  Atom(const float xyz[3], const char* atomName, const char* residueName, short residueNumber,
       char insertionCode);
  Atom(const double xyz[3], const char* atomName, const char* residueName, short residueNumber,
       char insertionCode);
  // Copies names, numbers, coordinates and typing codes; links cleared and
  // flags recomputed, so a centroid mark is not carried over.
  Atom(const Atom& other);
  Atom& operator=(const Atom&) = delete;
  virtual ~Atom() = default;

  // Objects of exactly this class come from a pool of 512-object blocks and
  // go back to it (last freed, first reused); blocks are never released.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  static std::size_t PoolBlockCount();

  Atom* next = nullptr;
  Atom* prev = nullptr;
  Residue* residue = nullptr;
  double coord[3];
  char name[5];
  char resName[5];
  int16_t resSeq;
  char iCode;
  uint32_t gridIndex = 0;  // running number given by an atom grid (as wide as its count)
  ResidueType residueType;
  AtomFlags flags;
  int32_t ljType;
  int32_t contactType;

 private:
  void Init(double x, double y, double z, const char* atomName, const char* residueName,
            short residueNumber, char insertionCode);
};

// An Atom with the remaining fields of a PDB ATOM record.
class FullAtom : public Atom {
 public:
  FullAtom(const float xyz[3], const char* atomName, const char* residueName, short residueNumber,
           char insertionCode);
  FullAtom(const double xyz[3], const char* atomName, const char* residueName, short residueNumber,
           char insertionCode);
  // Copies every field, flags included; links cleared.
  FullAtom(const FullAtom& other);
  FullAtom& operator=(const FullAtom&) = delete;
  ~FullAtom() override = default;

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  static std::size_t PoolBlockCount();

  char chainID = ' ';
  char altLoc = ' ';
  double occupancy = 1.0;
  double tempFactor = 0.0;
  char segID[5] = {};
  char element[3] = {};
  char charge[3] = {};
};

// Chain order: residue number, insertion code, non-hydrogens first, then
// N CA C O CB and the rest by remoteness and branch letters. Negative when a
// goes before b, 0 when equal, positive when after.
int CompareAtoms(const Atom* a, const Atom* b);

}  // namespace pelorvaine

#endif

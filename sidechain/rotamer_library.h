// Rotamer libraries: the backbone-dependent and backbone-independent tables
// of RotamerRecords read from library files, their categories, cut-offs and
// indexes, and the lookups by residue type and (phi, psi) cell.
#ifndef PELORVAINE_SIDECHAIN_ROTAMER_LIBRARY_H
#define PELORVAINE_SIDECHAIN_ROTAMER_LIBRARY_H

#include <cstdint>

#include "pdb/names.h"

namespace pelorvaine {

// One rotamer. In memory the fields are ordered so that the record has no
// padding; the library files hold the same 128 bytes in their own field
// order, big-endian, written and read field by field (rotamer_library.cpp).
// Angles are radians.
struct RotamerRecord {
  uint32_t index;          // position in its table
  uint32_t category;       // category number in file order
  int16_t rank;            // position within the category, from 1
  int16_t type;            // ResidueType, 0..19
  uint32_t count;          // as read; unused
  int16_t r1, r2, r3, r4;  // rotamer bins, 0 where the type has no such chi
  double phi;              // of the category; 0.0 in the backbone-independent library
  double psi;
  double probability;        // fraction of 1
  double relativeEnergy;     // -3 ln(probability / category's first probability)
  double probabilityEnergy;  // -ln(probability + 1)
  double chi1, chi2, chi3, chi4;
  double sigma1, sigma2, sigma3, sigma4;
};
static_assert(sizeof(RotamerRecord) == 128, "RotamerRecord must have no padding");

constexpr unsigned kBbdepCapacity = 500000;
constexpr unsigned kBbindCapacity = 500;
constexpr int kAngleCells = 36;

// Distinct bin combinations the rotamer assignment can give per type.
int LibraryRotamersOfType(ResidueType type);

// Cell 0..35 of a torsion (radians) at 10 degrees a cell, centred on
// -180, -170, ... 170; 175 degrees and above, and 999.9, wrap to 0. -1 for
// angles below -195 degrees and NaN, which have no cell.
int AngleCell(double angle);

// Library paths, fixed by the first call from the environment
// (BBDEP_ROTAMER_LIBRARY_DUMP, which also turns dump mode on unless dumps
// are disallowed, then BBDEP_ROTAMER_LIBRARY / BBIND_ROTAMER_LIBRARY, then
// $HOME/potentials/...). Never null.
const char* BbdepLibraryPath();
const char* BbindLibraryPath();
void DisallowRotamerLibraryDump();
// Both libraries empty and the paths and dump switches as at start-up (for
// tests that need a process without libraries).
void ResetRotamerLibraries();

// Readers. A null path takes the library path. 1 when read and every cell
// (every type) of the types other than GLY and ALA holds rotamers, else 0.
// A file that cannot be opened or read, or that holds a damaged record (a
// text number that is not one whole finite decimal word; a probability
// outside 0..1, or an energy, chi or spread that is not finite), gives 0
// with an ERROR and keeps the library read before. Records of a residue
// type outside 0..19 are skipped with a warning, and reading stops with a
// warning when the table is full or the file ends inside a record. A dump
// that cannot be opened or written gives 0 with an ERROR naming it (the
// library read stays loaded) and leaves no partial dump behind.
int ReadBbdepRotamerLibrary(const char* path, double cutOff, const char* dumpPath);
int ReadBbindRotamerLibrary(const char* path, double cutOff);

bool RotamerLibraryMissing(bool bbdep);
// Null when i is not below the record count.
RotamerRecord* BbdepRotamer(unsigned i);
RotamerRecord* BbindRotamer(unsigned i);
RotamerRecord* LibraryRotamer(unsigned i, bool bbdep);
unsigned BbdepRotamerCount();
unsigned BbindRotamerCount();

// First and last record of a type (of the type's category in the cell of
// phi, psi). A type outside 0..19, an angle without a cell or an empty
// entry give the empty range 0, 0xFFFFFFFF (-1).
unsigned BbindFirstRotamer(ResidueType type);
unsigned BbindLastRotamer(ResidueType type);
unsigned BbdepFirstRotamer(ResidueType type, double phi, double psi);
unsigned BbdepLastRotamer(ResidueType type, double phi, double psi);

}  // namespace pelorvaine

#endif

// PDB text output: ATOM records in a short and a full 80-column form, and
// the chain, PDB and residue blocks with their "REMARK  99" header lines.
#ifndef PELORVAINE_PDB_PDB_WRITER_H
#define PELORVAINE_PDB_PDB_WRITER_H

#include <cstddef>
#include <ostream>

namespace pelorvaine {

class Atom;
class Chain;
class FullAtom;
class PDB;
struct Residue;

// Room for a short record: 54 columns, a newline and a terminator.
constexpr std::size_t kAtomLineSize = 56;
// Room for a full record whatever its values: 80 columns for values that fit
// their fields, and enough for the widest text of any value (a temperature
// factor of 1e300 prints some 300 digits).
constexpr std::size_t kFullAtomLineSize = 1024;

// Short record (coordinates only) on standard output.
void PrintAtomLine(int serial, const char* name, const char* residueName, int residueNumber,
                   char insertionCode, double x, double y, double z);
// Short record into out (size at least kAtomLineSize): the first part at 0,
// the y and z texts at 38 and 46, a newline at 54.
void FormatAtomLine(char* out, std::size_t size, int serial, const char* name,
                    const char* residueName, int residueNumber, char insertionCode, double x,
                    double y, double z);

// Full record on standard output.
void PrintFullAtomLine(int serial, const char* name, const char* residueName, int residueNumber,
                       char insertionCode, double x, double y, double z, char alternateLocation,
                       char chainId, double occupancy, double temperatureFactor,
                       const char* segmentId, const char* element, const char* charge);
// Full record into out, never writing more than size characters (the
// terminator included; kFullAtomLineSize holds every record). Values that
// fit their fields give the 80-column layout: y at 38, z at 46, the rest at
// 54. A longer first part is overwritten by the y text; a longer value after
// the coordinates lengthens the line.
void FormatFullAtomLine(char* out, std::size_t size, int serial, const char* name,
                        const char* residueName, int residueNumber, char insertionCode, double x,
                        double y, double z, char alternateLocation, char chainId,
                        double occupancy, double temperatureFactor, const char* segmentId,
                        const char* element, const char* charge);

// Single records with the atom's own running number (gridIndex).
std::ostream& operator<<(std::ostream& out, const Atom& atom);
std::ostream& operator<<(std::ostream& out, const FullAtom& atom);

// Chain block: header lines, the atoms numbered from 1 (side-chain centroid
// pseudo-atoms " XX " left out) and "TER" after at least one atom.
std::ostream& operator<<(std::ostream& out, const Chain& chain);
// PDB block: ID, file and chain count lines, then every chain block.
std::ostream& operator<<(std::ostream& out, const PDB& pdb);
// Residue block: index and rotamer lines, the residue's atoms, "TER".
std::ostream& operator<<(std::ostream& out, const Residue& residue);

}  // namespace pelorvaine

#endif

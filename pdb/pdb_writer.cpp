// PDB text output: ATOM records in a short and a full 80-column form, and
// the chain, PDB and residue blocks with their "REMARK  99" header lines.
#include "pdb/pdb_writer.h"

#include <cstdio>
#include <cstring>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/chain_stats.h"
#include "pdb/containers.h"

namespace pelorvaine {

namespace {

// Turns atoms into fixed-column text along two paths. The Print functions send a record piece by
// piece to standard output; the Format functions build it in a caller's buffer, where y and z are
// placed at absolute columns so that an overlong early field cannot move them. The stream
// operators build on the Format functions: single atoms carry their own gridIndex, while chain and
// residue blocks pass through WriteRecord, which takes a running serial and a chain letter from
// the block. A PDB block nests the chain blocks.
constexpr std::size_t kYColumn = 38;
constexpr std::size_t kZColumn = 46;
constexpr std::size_t kTailColumn = 54;
// The fields before x fill 30 columns, so coordinates eight wide start at 30, 38 and 46, and the
// tail starts at 54.
constexpr std::size_t kCoordinateWidth = 8;

// The widths 6+6+6+4+2+2 add 26 columns to the 54 before them, giving 80. They are minimums: an
// occupancy of 1000.00 takes seven characters and pushes the rest right.
constexpr const char* kTailFormat = "%6.2f%6.2f      %-4s%2s%2s\n";

// Writes the y and z texts at their columns over whatever stands there.
void PlaceCoordinates(char* out, double y, double z) {
  // Copies exactly eight characters and no terminator, so the text must hold at least eight. The
  // terminator left by the first part may be overwritten here, and the caller has to end the line
  // itself.
  std::memcpy(out + kYColumn, FormatCoordinate(y), kCoordinateWidth);
  std::memcpy(out + kZColumn, FormatCoordinate(z), kCoordinateWidth);
}

// The optional fields of a full record: a FullAtom's own, or the defaults of
// a plain atom (element = the first two name characters).
struct RecordExtras {
  char altLoc = ' ';
  double occupancy = 1.0;
  double tempFactor = 0.0;
  // segID and charge only point at text, in the atom or in literals, so the extras must not
  // outlive the atom they were built from.
  const char* segID = "";
  char element[3] = {};
  const char* charge = "";

  explicit RecordExtras(const Atom& atom) {
    if (const auto* full = dynamic_cast<const FullAtom*>(&atom)) {
      altLoc = full->altLoc;
      occupancy = full->occupancy;
      tempFactor = full->tempFactor;
      segID = full->segID;
      std::memcpy(element, full->element, sizeof element);
      charge = full->charge;
    } else {
      // The array starts zeroed, so copying two characters leaves a terminated string: the name "
      // CA " gives the element " C".
      std::memcpy(element, atom.name, 2);
    }
  }
};

// The chain letter comes from the caller even when the atom is a FullAtom with a chainID of its
// own.
void WriteRecord(std::ostream& out, const Atom& atom, int serial, char chainId) {
  const RecordExtras extras(atom);
  char line[kFullAtomLineSize];
  FormatFullAtomLine(line, sizeof line, serial, atom.name, atom.resName, atom.resSeq, atom.iCode,
                     atom.coord[0], atom.coord[1], atom.coord[2], extras.altLoc, chainId,
                     extras.occupancy, extras.tempFactor, extras.segID, extras.element,
                     extras.charge);
  out << line;
}

bool IsCentroidPseudoAtom(const Atom& atom) { return std::strcmp(atom.name, " XX ") == 0; }

// "REMARK  99  " and the label padded to eight characters, then " : ".
void RemarkHead(std::ostream& out, const char* label) {
  char head[32];
  // A label of up to 16 characters fits whole in the 32 bytes (12 + 16 + 3 + terminator); a longer
  // one is cut, losing the colon.
  std::snprintf(head, sizeof head, "REMARK  99  %-8s : ", label);
  out << head;
}

}  // namespace

void PrintAtomLine(int serial, const char* name, const char* residueName, int residueNumber,
                   char insertionCode, double x, double y, double z) {
  // Nothing is overwritten here: a first part that runs long shifts y and z to the right, unlike
  // in FormatAtomLine.
  std::printf("ATOM  %5d %4s %3s  %4d%c   %s", serial, name, residueName, residueNumber,
              insertionCode, FormatCoordinate(x));
  std::fputs(FormatCoordinate(y), stdout);
  std::fputs(FormatCoordinate(z), stdout);
  std::fputc('\n', stdout);
}

void FormatAtomLine(char* out, std::size_t size, int serial, const char* name,
                    const char* residueName, int residueNumber, char insertionCode, double x,
                    double y, double z) {
  // A buffer that is too small yields an empty string rather than a partial record.
  if (size < kAtomLineSize) {
    if (size > 0) out[0] = '\0';
    return;
  }
  std::snprintf(out, kAtomLineSize, "ATOM  %5d %4s %3s  %4d%c   %s", serial, name, residueName,
                residueNumber, insertionCode, FormatCoordinate(x));
  PlaceCoordinates(out, y, z);
  // z ends at column 53, so these two writes finish the record and also cut off whatever an
  // overlong first part left beyond it.
  out[kTailColumn] = '\n';
  out[kTailColumn + 1] = '\0';
}

void PrintFullAtomLine(int serial, const char* name, const char* residueName, int residueNumber,
                       char insertionCode, double x, double y, double z, char alternateLocation,
                       char chainId, double occupancy, double temperatureFactor,
                       const char* segmentId, const char* element, const char* charge) {
  std::printf("ATOM  %5d %4s%c%3s %c%4d%c   %s", serial, name, alternateLocation, residueName,
              chainId, residueNumber, insertionCode, FormatCoordinate(x));
  std::fputs(FormatCoordinate(y), stdout);
  std::fputs(FormatCoordinate(z), stdout);
  std::printf(kTailFormat, occupancy, temperatureFactor, segmentId, element, charge);
}

void FormatFullAtomLine(char* out, std::size_t size, int serial, const char* name,
                        const char* residueName, int residueNumber, char insertionCode, double x,
                        double y, double z, char alternateLocation, char chainId,
                        double occupancy, double temperatureFactor, const char* segmentId,
                        const char* element, const char* charge) {
  // At least one byte past the coordinates is needed for the terminator. With size 55 the record
  // ends right after z, without tail or newline.
  if (size <= kTailColumn) {
    if (size > 0) out[0] = '\0';
    return;
  }
  // The first part is at least 38 characters, so the y text always follows
  // it or overwrites its end.
  std::snprintf(out, kTailColumn, "ATOM  %5d %4s%c%3s %c%4d%c   %s", serial, name,
                alternateLocation, residueName, chainId, residueNumber, insertionCode,
                FormatCoordinate(x));
  // With serial 100000 the first part is 39 characters long: its fields sit one column to the
  // right, and y overwrites the last character of x.
  PlaceCoordinates(out, y, z);
  // Must follow the coordinates, since it supplies the terminator they may have overwritten. A
  // tail that exceeds the remaining space is truncated, newline included.
  std::snprintf(out + kTailColumn, size - kTailColumn, kTailFormat, occupancy, temperatureFactor,
                segmentId, element, charge);
}

// The overload is picked by static type, so a FullAtom streamed through an Atom reference gets the
// short record.
std::ostream& operator<<(std::ostream& out, const Atom& atom) {
  char line[kAtomLineSize];
  FormatAtomLine(line, sizeof line, atom.gridIndex, atom.name, atom.resName, atom.resSeq,
                 atom.iCode, atom.coord[0], atom.coord[1], atom.coord[2]);
  return out << line;
}

std::ostream& operator<<(std::ostream& out, const FullAtom& atom) {
  char line[kFullAtomLineSize];
  FormatFullAtomLine(line, sizeof line, atom.gridIndex, atom.name, atom.resName, atom.resSeq,
                     atom.iCode, atom.coord[0], atom.coord[1], atom.coord[2], atom.altLoc,
                     atom.chainID, atom.occupancy, atom.tempFactor, atom.segID, atom.element,
                     atom.charge);
  return out << line;
}

std::ostream& operator<<(std::ostream& out, const Chain& chain) {
  // The residue count is cached in the chain on first use.
  Chain& counted = const_cast<Chain&>(chain);
  // A chain number of 0 counts as unset and prints no line.
  if (chain.chainNumber != 0) out << "REMARK  99  Chain ID : " << chain.chainNumber << std::endl;
  out << "REMARK  99  Residues : " << counted.ResidueCount(false) << std::endl;
  out << "REMARK  99  Atoms    : " << chain.atomCount << std::endl;
  if (chain.fileName != nullptr) out << "REMARK  99  File     : " << chain.fileName << std::endl;
  // The refinement lines appear only after at least one iteration; without stats the energy is
  // written as 0.
  if (chain.iterations != 0) {
    out << "REMARK  99  Iters    : " << chain.iterations << std::endl;
    out << "REMARK  99  Refine   : " << chain.refine << std::endl;
    out << "REMARK  99  T\t     : " << chain.temperature << std::endl;
    out << "REMARK  99  Energy   : " << (chain.stats ? chain.stats->Energy : 0.0) << std::endl;
  }
  if (chain.stats) {
    for (const ChainStatsTerm& term : kChainStatsTerms) {
      // Each table entry holds a label and a pointer to a member of the stats; terms not present
      // for this chain are skipped.
      if (!TermPresent(*chain.stats, term)) continue;
      RemarkHead(out, term.name);
      out << (*chain.stats).*term.value << std::endl;
    }
  }
  int serial = 0;
  for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
    // Skipping before the serial is incremented keeps the written numbers free of gaps. A chain
    // made only of such atoms leaves serial at 0 and gets no TER.
    if (IsCentroidPseudoAtom(*atom)) continue;
    WriteRecord(out, *atom, ++serial, chain.chainID);
  }
  if (serial > 0) out << "TER\n";
  return out;
}

std::ostream& operator<<(std::ostream& out, const PDB& pdb) {
  if (pdb.id != 0) out << "REMARK  99  PDB ID   : " << pdb.id << std::endl;
  if (pdb.fileName != nullptr) out << "REMARK  99  File     : " << pdb.fileName << std::endl;
  // The count decides whether chains are written at all, while the loop follows the links. Serials
  // restart at 1 in each chain.
  if (pdb.chainCount != 0) {
    out << "REMARK  99  Chains   : " << pdb.chainCount << std::endl;
    for (const Chain* chain = pdb.firstChain; chain != nullptr; chain = chain->next) {
      out << *chain;
    }
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const Residue& residue) {
  if (residue.firstAtom == nullptr) return out;
  out << "REMARK  99  Residue  : " << residue.index << std::endl;
  if (residue.rotamerNumber != 0) {
    out << "REMARK  99  Rotamer  : " << residue.rotamerNumber << std::endl;
  }
  int serial = 0;
  // The atoms are linked on past the residue, so the loop stops at the one after lastAtom, which
  // makes lastAtom itself included. With no lastAtom it runs to the end of the list.
  const Atom* stop = residue.lastAtom != nullptr ? residue.lastAtom->next : nullptr;
  for (const Atom* atom = residue.firstAtom; atom != nullptr && atom != stop; atom = atom->next) {
    // Centroid pseudo-atoms are written here, unlike in the chain block, and the chain column
    // stays blank.
    WriteRecord(out, *atom, ++serial, ' ');
  }
  out << "TER\n";
  return out;
}

}  // namespace pelorvaine

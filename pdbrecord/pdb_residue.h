// PdbResidue: the PdbAtom records of one residue, keyed by alternate
// location, residue name, chain, number and insertion code, with the
// residue's alignment position and one-letter code.
#ifndef PELORVAINE_PDBRECORD_PDB_RESIDUE_H
#define PELORVAINE_PDBRECORD_PDB_RESIDUE_H

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pdbrecord/pdb_atom.h"
#include "support/seq.h"

namespace pelorvaine {

using PdbAtomList = std::vector<std::unique_ptr<PdbAtom>>;

class PdbResidue {
 public:
  PdbResidue() = default;
  PdbResidue(const PdbResidue& other);
  ~PdbResidue();
  PdbResidue& operator=(const PdbResidue& other);

  std::unique_ptr<PdbResidue> clone() const { return std::make_unique<PdbResidue>(*this); }

  int exists() const;
  int clearPdbAtoms();
  int clear();
  int operator==(const PdbResidue& other) const;
  int operator!=(const PdbResidue& other) const { return 1 - (*this == other); }
  void info() const;
  // 1 when every atom carries the residue's key; else the first mismatch is
  // reported and the result is 0.
  int check() const;

  unsigned long noOfPdbAtoms() const { return pdbAtoms_.size(); }
  // Unchecked.
  PdbAtom* pdbAtom(unsigned long i) const { return pdbAtoms_[i].get(); }
  int addPdbAtom(const PdbAtom& atom);
  int addPdbAtom(const std::string& line);
  PdbAtom* newPdbAtom();
  int removePdbAtom(unsigned long i);

  char altLoc() const { return altLoc_; }
  const std::string& resName() const { return resName_; }
  char chainID() const { return chainID_; }
  std::int32_t resSeq() const { return resSeq_; }
  char iCode() const { return iCode_; }
  std::int32_t equivalence() const { return equivalence_; }
  char shortResName() const { return shortResName_; }

  // The key setters change every atom as well.
  int setAltLoc(char altLoc);
  int setResName(const std::string& resName);
  int setChainID(char chainID);
  int setResSeq(std::int32_t resSeq);
  int setICode(char iCode);
  int setEquivalence(std::int32_t equivalence) { equivalence_ = equivalence; return 1; }
  int setShortResName(char shortResName) { shortResName_ = shortResName; return 1; }

  // Per-atom setters (unchecked index j); they change only that atom.
  int setSerial(unsigned long j, std::int32_t serial) { return pdbAtoms_[j]->setSerial(serial); }
  int setName(unsigned long j, const std::string& name) { return pdbAtoms_[j]->setName(name); }
  int setX(unsigned long j, float x) { return pdbAtoms_[j]->setX(x); }
  int setY(unsigned long j, float y) { return pdbAtoms_[j]->setY(y); }
  int setZ(unsigned long j, float z) { return pdbAtoms_[j]->setZ(z); }
  int setOccupancy(unsigned long j, float occupancy) {
    return pdbAtoms_[j]->setOccupancy(occupancy);
  }
  int setTempFactor(unsigned long j, float tempFactor) {
    return pdbAtoms_[j]->setTempFactor(tempFactor);
  }
  int setSegID(unsigned long j, const std::string& segID) { return pdbAtoms_[j]->setSegID(segID); }
  int setElement(unsigned long j, const std::string& element) {
    return pdbAtoms_[j]->setElement(element);
  }
  int setCharge(unsigned long j, const std::string& charge) {
    return pdbAtoms_[j]->setCharge(charge);
  }

  // Serial numbers start, start + 1, ... in atom order; returns the next one.
  std::int32_t renumberPdbAtoms(std::int32_t start);
  int translate(float dx, float dy, float dz);
  // Sorts the atoms at first..last inclusive by serial number.
  int sortPdbAtoms(DIRECTION direction, unsigned long first, unsigned long last);
  static int sortPdbAtoms(PdbAtomList& atoms, DIRECTION direction, unsigned long first,
                          unsigned long last);

  // The binary record; 0 when the stream has failed (a failure that its
  // buffer has not met yet shows at the stream's flush).
  int write(std::ostream& out) const;
  // 0, the residue unchanged, when the stream is not usable or ends inside
  // the record.
  int read(std::ifstream& in);

 private:
  // The five fields every atom of the residue shares.
  bool sameKey(const PdbAtom& atom) const;
  void copyFields(const PdbResidue& other);

  PdbAtomList pdbAtoms_;
  char altLoc_ = ' ';
  std::string resName_;
  char chainID_ = ' ';
  std::int32_t resSeq_ = 0;
  char iCode_ = ' ';
  std::int32_t equivalence_ = 0;
  char shortResName_ = ' ';
};

// The ATOM line of every atom in order; a null residue writes nothing.
std::ostream& operator<<(std::ostream& out, const PdbResidue* residue);

}  // namespace pelorvaine

#endif

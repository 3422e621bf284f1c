// PdbChain: the PdbResidue records of one chain identifier, built atom by
// atom or residue by residue, with renumbering, sorting, C-alpha distances,
// one-letter codes and the binary record.
#ifndef PELORVAINE_PDBRECORD_PDB_CHAIN_H
#define PELORVAINE_PDBRECORD_PDB_CHAIN_H

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pdbrecord/pdb_atom.h"
#include "pdbrecord/pdb_residue.h"
#include "support/matrix.h"
#include "support/seq.h"

namespace pelorvaine {

using PdbResidueList = std::vector<std::unique_ptr<PdbResidue>>;

class PdbChain {
 public:
  PdbChain() = default;
  PdbChain(const PdbChain& other);
  ~PdbChain();
  PdbChain& operator=(const PdbChain& other);

  std::unique_ptr<PdbChain> clone() const { return std::make_unique<PdbChain>(*this); }

  int exists() const;
  int clearPdbResidues();
  int clear();
  int operator==(const PdbChain& other) const;
  int operator!=(const PdbChain& other) const { return 1 - (*this == other); }
  void info() const;
  // 1 when every residue carries the chain's identifier; else the first
  // mismatch is reported and the result is 0.
  int check() const;

  unsigned long noOfPdbResidues() const { return pdbResidues_.size(); }
  // Unchecked.
  PdbResidue* pdbResidue(unsigned long i) const { return pdbResidues_[i].get(); }
  int addPdbAtom(const PdbAtom& atom);
  int addPdbAtom(const std::string& line);
  int addPdbResidue(const PdbResidue& residue);
  int removePdbResidue(unsigned long i);

  char chainID() const { return chainID_; }
  int setChainID(char chainID);
  int translate(float dx, float dy, float dz);

  // Forwarded to residue i (unchecked indices).
  int removePdbAtom(unsigned long i, unsigned long j) { return pdbResidues_[i]->removePdbAtom(j); }
  int clearPdbAtoms(unsigned long i) { return pdbResidues_[i]->clearPdbAtoms(); }
  int setSerial(unsigned long i, unsigned long j, std::int32_t serial) {
    return pdbResidues_[i]->setSerial(j, serial);
  }
  int setName(unsigned long i, unsigned long j, const std::string& name) {
    return pdbResidues_[i]->setName(j, name);
  }
  int setX(unsigned long i, unsigned long j, float x) { return pdbResidues_[i]->setX(j, x); }
  int setY(unsigned long i, unsigned long j, float y) { return pdbResidues_[i]->setY(j, y); }
  int setZ(unsigned long i, unsigned long j, float z) { return pdbResidues_[i]->setZ(j, z); }
  int setOccupancy(unsigned long i, unsigned long j, float occupancy) {
    return pdbResidues_[i]->setOccupancy(j, occupancy);
  }
  int setTempFactor(unsigned long i, unsigned long j, float tempFactor) {
    return pdbResidues_[i]->setTempFactor(j, tempFactor);
  }
  int setSegID(unsigned long i, unsigned long j, const std::string& segID) {
    return pdbResidues_[i]->setSegID(j, segID);
  }
  int setElement(unsigned long i, unsigned long j, const std::string& element) {
    return pdbResidues_[i]->setElement(j, element);
  }
  int setCharge(unsigned long i, unsigned long j, const std::string& charge) {
    return pdbResidues_[i]->setCharge(j, charge);
  }
  int setAltLoc(unsigned long i, char altLoc) { return pdbResidues_[i]->setAltLoc(altLoc); }
  int setResName(unsigned long i, const std::string& resName) {
    return pdbResidues_[i]->setResName(resName);
  }
  int setResSeq(unsigned long i, std::int32_t resSeq) { return pdbResidues_[i]->setResSeq(resSeq); }
  int setICode(unsigned long i, char iCode) { return pdbResidues_[i]->setICode(iCode); }
  int setEquivalence(unsigned long i, std::int32_t equivalence) {
    return pdbResidues_[i]->setEquivalence(equivalence);
  }
  int setShortResName(unsigned long i, char shortResName) {
    return pdbResidues_[i]->setShortResName(shortResName);
  }
  int sortPdbAtoms(unsigned long i, DIRECTION direction, unsigned long first, unsigned long last) {
    return pdbResidues_[i]->sortPdbAtoms(direction, first, last);
  }

  // Atoms of residues first..last, each residue continuing the numbering;
  // returns the number after the last one given.
  std::int32_t renumberPdbAtoms(std::int32_t start, unsigned long first, unsigned long last);
  // Residues first..last numbered from start, residues of one number,
  // insertion code and equivalence sharing their new number; insertion codes
  // become blank. Returns the last number given.
  std::int32_t renumberPdbResidues(std::int32_t start, unsigned long first, unsigned long last);

  // By number, then insertion code, then alternate location; the atoms of
  // every residue by serial number.
  int sortPdbResidues(DIRECTION direction) { return sortPdbResidues(pdbResidues_, direction); }
  static int sortPdbResidues(PdbResidueList& residues, DIRECTION direction);
  static int sortPdbResiduesByResSeq(PdbResidueList& residues, DIRECTION direction,
                                     unsigned long first, unsigned long last);
  static int sortPdbResiduesByICode(PdbResidueList& residues, DIRECTION direction,
                                    unsigned long first, unsigned long last);
  static int sortPdbResiduesByAltLoc(PdbResidueList& residues, DIRECTION direction,
                                     unsigned long first, unsigned long last);

  Matrix<float> caDistance2Matrix() const;
  Seq<char> shortResNameSeq() const;
  int setShortResNames(const Seq<std::string>& resNameAlphabet,
                       const Seq<char>& shortResNameAlphabet);
  int setResNames(const Seq<char>& shortResNameAlphabet, const Seq<std::string>& resNameAlphabet);

  // The binary record, flushed; 0 when the stream fails (a full disk).
  int write(std::ostream& out) const;
  // 0, the chain unchanged, when the stream is not usable or ends inside
  // the record.
  int read(std::ifstream& in);

 private:
  PdbResidueList pdbResidues_;
  char chainID_ = ' ';
};

// The ATOM lines of every residue in order; a null chain writes nothing.
std::ostream& operator<<(std::ostream& out, const PdbChain* chain);

// Orders of the residue sorts.
bool pdbResiduesByResSeqAscending(const PdbResidue* a, const PdbResidue* b);
bool pdbResiduesByResSeqDescending(const PdbResidue* a, const PdbResidue* b);
bool pdbResiduesByICodeAscending(const PdbResidue* a, const PdbResidue* b);
bool pdbResiduesByICodeDescending(const PdbResidue* a, const PdbResidue* b);
bool pdbResiduesByAltLocAscending(const PdbResidue* a, const PdbResidue* b);
bool pdbResiduesByAltLocDescending(const PdbResidue* a, const PdbResidue* b);

}  // namespace pelorvaine

#endif

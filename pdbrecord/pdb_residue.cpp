// PdbResidue: the matching rule for atoms, key changes pushed to the atoms,
// renumbering, sorting, consistency and the binary record.
#include "pdbrecord/pdb_residue.h"

#include <algorithm>

#include "pdbrecord/binary_fields.h"
#include "support/diagnostics.h"

namespace pelorvaine {

namespace {

// Keeps the atoms of one residue in step with five key fields held on the residue itself. The
// first atom added to a cleared residue supplies the key, later atoms must match it, and the key
// setters write the residue's field and then push the value through every atom. Atoms are owned
// through unique pointers, so copying clones each one, while sorting moves only the pointers. The
// binary reader builds a separate residue and takes over its contents at the end, which requires
// the writer and reader to use the same field order and widths.
constexpr std::size_t kResNameWidth = 4;

// Sets one key field of the residue's atoms through the atom setter; 0 at
// the first atom that refuses it.
template <typename Value>
int PushToAtoms(PdbAtomList& atoms, int (PdbAtom::*setter)(Value), Value value) {
  for (auto& atom : atoms) {
    // Stopping here does not roll back: the atoms before this one keep the new value, and so does
    // the residue's own field, which the key setters assign before calling.
    if (!((*atom).*setter)(value)) return 0;
  }
  return 1;
}

}  // namespace

PdbResidue::PdbResidue(const PdbResidue& other) {
  for (const auto& atom : other.pdbAtoms_) pdbAtoms_.push_back(atom->clone());
  copyFields(other);
}

PdbResidue::~PdbResidue() {
  if (!clear()) DiagnosticStream() << "Error: PdbResidue object not deleted" << std::endl;
}

PdbResidue& PdbResidue::operator=(const PdbResidue& other) {
  // Without this test, self-assignment would clear the source atoms before they could be cloned.
  if (this == &other) return *this;
  clear();
  for (const auto& atom : other.pdbAtoms_) pdbAtoms_.push_back(atom->clone());
  copyFields(other);
  return *this;
}

// Copies the scalar fields only. Callers deal with the atoms separately, by cloning them or, in
// read, by swapping the lists.
void PdbResidue::copyFields(const PdbResidue& other) {
  altLoc_ = other.altLoc_;
  resName_ = other.resName_;
  chainID_ = other.chainID_;
  resSeq_ = other.resSeq_;
  iCode_ = other.iCode_;
  equivalence_ = other.equivalence_;
  shortResName_ = other.shortResName_;
}

// A residue counts as existing as soon as one field differs from its cleared value, even with no
// atoms. addPdbAtom relies on this to decide whether to adopt a key or compare one.
int PdbResidue::exists() const {
  const bool cleared = pdbAtoms_.empty() && altLoc_ == ' ' && resName_.empty() &&
                       chainID_ == ' ' && resSeq_ == 0 && iCode_ == ' ' && equivalence_ == 0 &&
                       shortResName_ == ' ';
  return cleared ? 0 : 1;
}

int PdbResidue::clearPdbAtoms() {
  pdbAtoms_.clear();
  return 1;
}

int PdbResidue::clear() {
  if (!clearPdbAtoms()) {
    DiagnosticStream() << "Error: pdbAtoms_ not cleared" << std::endl;
    return 0;
  }
  altLoc_ = ' ';
  resName_.clear();
  chainID_ = ' ';
  resSeq_ = 0;
  iCode_ = ' ';
  equivalence_ = 0;
  shortResName_ = ' ';
  return 1;
}

// Atoms are compared position by position, so two residues holding the same atoms in a different
// order are unequal. Two cleared residues are equal.
int PdbResidue::operator==(const PdbResidue& other) const {
  if (this == &other) return 1;
  const int here = exists();
  if (here != other.exists()) return 0;
  if (!here) return 1;
  // The size test must come before the loop below, which uses one index for both lists.
  if (altLoc_ != other.altLoc_ || resName_ != other.resName_ || chainID_ != other.chainID_ ||
      resSeq_ != other.resSeq_ || iCode_ != other.iCode_ || equivalence_ != other.equivalence_ ||
      shortResName_ != other.shortResName_ || pdbAtoms_.size() != other.pdbAtoms_.size()) {
    return 0;
  }
  for (std::size_t i = 0; i < pdbAtoms_.size(); ++i) {
    if (*pdbAtoms_[i] != *other.pdbAtoms_[i]) return 0;
  }
  return 1;
}

void PdbResidue::info() const {
  std::ostream& out = DiagnosticStream();
  out << "#####" << std::endl << "## Begin PdbResidue info" << std::endl << "#####" << std::endl;
  out << "pdbAtoms_ size == " << pdbAtoms_.size() << std::endl << std::endl;
  for (const auto& atom : pdbAtoms_) atom->info();
  out << "altLoc_ == " << altLoc_ << std::endl << std::endl;
  out << "resName_ == \"" << resName_ << "\"" << std::endl << std::endl;
  out << "chainID_ == " << chainID_ << std::endl << std::endl;
  out << "resSeq_ == " << resSeq_ << std::endl << std::endl;
  out << "iCode_ == " << iCode_ << std::endl << std::endl;
  out << "equivalence_ == " << equivalence_ << std::endl << std::endl;
  out << "shortResName_ == \"" << shortResName_ << "\"" << std::endl << std::endl;
  out << "#####" << std::endl << "## End PdbResidue info" << std::endl << "#####" << std::endl;
  out << std::endl;
}

// Stops at the first mismatch, and a residue without atoms passes. equivalence_ and shortResName_
// belong to the residue alone and are not compared.
int PdbResidue::check() const {
  std::ostream& out = DiagnosticStream();
  for (std::size_t i = 0; i < pdbAtoms_.size(); ++i) {
    const PdbAtom& atom = *pdbAtoms_[i];
    if (atom.altLoc() != altLoc_) {
      out << "Error: altLoc_ == " << altLoc_ << ", does not match altLoc for pdbAtoms_[" << i
          << "] == " << atom.altLoc() << std::endl;
      return 0;
    }
    if (atom.resName() != resName_) {
      out << "Error: resName_ == " << resName_ << ", does not match resName for pdbAtoms_[" << i
          << "] == " << atom.resName() << std::endl;
      return 0;
    }
    if (atom.chainID() != chainID_) {
      out << "Error: chainID_ == " << chainID_ << ", does not match chainID for pdbAtoms_[" << i
          << "] == " << atom.chainID() << std::endl;
      return 0;
    }
    if (atom.resSeq() != resSeq_) {
      out << "Error: resSeq_ == " << resSeq_ << ", does not match resSeq for pdbAtom_[" << i
          << "] == " << atom.resSeq() << std::endl;
      return 0;
    }
    if (atom.iCode() != iCode_) {
      out << "Error: iCode_ == " << iCode_ << ", does not match iCode for pdbAtoms_[" << i
          << "] == " << atom.iCode() << std::endl;
      return 0;
    }
  }
  return 1;
}

// All five fields must agree exactly: with the rest equal, number 52 with insertion code ' ' and
// number 52 with 'A' are different residues.
bool PdbResidue::sameKey(const PdbAtom& atom) const {
  return atom.altLoc() == altLoc_ && atom.resName() == resName_ && atom.chainID() == chainID_ &&
         atom.resSeq() == resSeq_ && atom.iCode() == iCode_;
}

int PdbResidue::addPdbAtom(const PdbAtom& atom) {
  // Only a fully cleared residue adopts the atom's key. If, say, equivalence_ was set to 7
  // beforehand, the first atom must already match the key fields as they stand.
  if (!exists()) {
    altLoc_ = atom.altLoc();
    resName_ = atom.resName();
    chainID_ = atom.chainID();
    resSeq_ = atom.resSeq();
    iCode_ = atom.iCode();
    pdbAtoms_.push_back(atom.clone());
    return 1;
  }
  if (!sameKey(atom)) return 0;
  // An atom given again replaces its earlier copy in place.
  for (auto& held : pdbAtoms_) {
    // Serial and name together identify an atom. Assigning into the held object keeps its position
    // and address, so pointers obtained from pdbAtom stay valid.
    if (held->serial() == atom.serial() && held->name() == atom.name()) {
      *held = atom;
      return 1;
    }
  }
  pdbAtoms_.push_back(atom.clone());
  return 1;
}

int PdbResidue::addPdbAtom(const std::string& line) {
  PdbAtom atom;
  // Parsing into a temporary means a rejected line leaves the residue untouched.
  if (!atom.parse(line)) return 0;
  return addPdbAtom(atom);
}

// The new atom does not receive the residue's key, so the caller fills it in. The residue keeps
// ownership; the pointer survives growth of the list but not removal of the atom or clearing.
PdbAtom* PdbResidue::newPdbAtom() {
  pdbAtoms_.push_back(std::make_unique<PdbAtom>());
  return pdbAtoms_.back().get();
}

int PdbResidue::removePdbAtom(unsigned long i) {
  // The index must be below the atom count. Later atoms move down one place, so a forward loop
  // that removes atoms must not advance past the one that moved in.
  pdbAtoms_.erase(pdbAtoms_.begin() + static_cast<long>(i));
  return 1;
}

int PdbResidue::setAltLoc(char altLoc) {
  altLoc_ = altLoc;
  return PushToAtoms(pdbAtoms_, &PdbAtom::setAltLoc, altLoc);
}

int PdbResidue::setResName(const std::string& resName) {
  resName_ = resName;
  // The template argument is spelled out because deduction would give const std::string& from the
  // setter but std::string from the value, and the two conflict.
  return PushToAtoms<const std::string&>(pdbAtoms_, &PdbAtom::setResName, resName);
}

int PdbResidue::setChainID(char chainID) {
  chainID_ = chainID;
  return PushToAtoms(pdbAtoms_, &PdbAtom::setChainID, chainID);
}

int PdbResidue::setResSeq(std::int32_t resSeq) {
  resSeq_ = resSeq;
  return PushToAtoms(pdbAtoms_, &PdbAtom::setResSeq, resSeq);
}

int PdbResidue::setICode(char iCode) {
  iCode_ = iCode;
  return PushToAtoms(pdbAtoms_, &PdbAtom::setICode, iCode);
}

std::int32_t PdbResidue::renumberPdbAtoms(std::int32_t start) {
  std::int32_t serial = start;
  // With start 10 and three atoms the serials become 10, 11 and 12 and the result is 13, ready to
  // be the start for the next residue.
  for (auto& atom : pdbAtoms_) atom->setSerial(serial++);
  return serial;
}

int PdbResidue::translate(float dx, float dy, float dz) {
  for (auto& atom : pdbAtoms_) {
    // A refusal ends the loop with the earlier atoms already moved.
    if (!atom->translate(dx, dy, dz)) return 0;
  }
  return 1;
}

int PdbResidue::sortPdbAtoms(DIRECTION direction, unsigned long first, unsigned long last) {
  return sortPdbAtoms(pdbAtoms_, direction, first, last);
}

int PdbResidue::sortPdbAtoms(PdbAtomList& atoms, DIRECTION direction, unsigned long first,
                             unsigned long last) {
  // On an empty list last is n - 1 wrapped round, so the range is empty.
  const unsigned long end = last + 1;
  // For first 2 and last 4, end is 5 and three atoms are sorted. The caller keeps last below the
  // atom count when the list is not empty.
  if (end <= first) return 1;
  const auto begin = atoms.begin() + static_cast<long>(first);
  const auto stop = atoms.begin() + static_cast<long>(end);
  using Held = std::unique_ptr<PdbAtom>;
  // A direction other than these two leaves the order alone and still returns 1. Atoms with equal
  // serials may change places, since std::sort is not stable.
  if (direction == ASCENDING) {
    std::sort(begin, stop, [](const Held& a, const Held& b) {
      return pdbAtomsBySerialAscending(a.get(), b.get());
    });
  } else if (direction == DESCENDING) {
    std::sort(begin, stop, [](const Held& a, const Held& b) {
      return pdbAtomsBySerialDescending(a.get(), b.get());
    });
  }
  return 1;
}

int PdbResidue::write(std::ostream& out) const {
  using namespace binary_fields;
  WriteChar(out, altLoc_);
  WriteText(out, resName_, kResNameWidth);
  WriteChar(out, chainID_);
  WriteInt32(out, resSeq_);
  WriteChar(out, iCode_);
  WriteInt32(out, equivalence_);
  WriteChar(out, shortResName_);
  // The count goes before the atoms because read needs it to know how many records follow.
  WriteUInt32(out, static_cast<std::uint32_t>(pdbAtoms_.size()));
  for (const auto& atom : pdbAtoms_) atom->write(out);
  // Stream failure persists until cleared, so one test here covers all the writes above.
  return out ? 1 : 0;
}

int PdbResidue::read(std::ifstream& in) {
  if (!in.is_open() || !in.good()) return 0;
  using namespace binary_fields;
  // Everything is read into a copy first, so that a record cut short leaves
  // this residue as it was; each atom is made only once its record has been
  // read, so a count larger than the file ends at the short read.
  PdbResidue residue;
  std::uint32_t count = 0;
  const bool fields =
      ReadChar(in, residue.altLoc_) && ReadText(in, kResNameWidth, residue.resName_) &&
      ReadChar(in, residue.chainID_) && ReadInt32(in, residue.resSeq_) &&
      ReadChar(in, residue.iCode_) && ReadInt32(in, residue.equivalence_) &&
      ReadChar(in, residue.shortResName_) && ReadUInt32(in, count);
  if (!fields) return 0;
  PdbAtom atom;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!atom.read(in)) return 0;
    // The same atom object is refilled on each pass, so the list needs its own clone.
    residue.pdbAtoms_.push_back(atom.clone());
  }
  // Nothing of this residue changes before this point. The swap hands the previous atoms to the
  // local residue, which destroys them on return, so reading replaces the contents and does not
  // append.
  pdbAtoms_.swap(residue.pdbAtoms_);
  copyFields(residue);
  return 1;
}

std::ostream& operator<<(std::ostream& out, const PdbResidue* residue) {
  if (residue == nullptr) return out;
  for (unsigned long i = 0; i < residue->noOfPdbAtoms(); ++i) out << residue->pdbAtom(i);
  return out;
}

}  // namespace pelorvaine

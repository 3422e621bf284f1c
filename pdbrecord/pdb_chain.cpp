// PdbChain: adding atoms and residues by their identity, renumbering, the
// three-key residue sort, derived data and the binary record.
#include "pdbrecord/pdb_chain.h"

#include <algorithm>
#include <map>

#include "pdbrecord/binary_fields.h"
#include "support/diagnostics.h"

namespace pelorvaine {

namespace {

using ResidueOrder = bool (*)(const PdbResidue*, const PdbResidue*);

// Characters order as signed values whatever the platform's char.
signed char Signed(char c) { return static_cast<signed char>(c); }

// Sorts residues first..last, both included. A direction that is neither ASCENDING nor DESCENDING
// leaves the order as it is and still returns 1.
int SortRange(PdbResidueList& residues, DIRECTION direction, unsigned long first,
              unsigned long last, ResidueOrder ascending, ResidueOrder descending) {
  // Turns the inclusive last into an exclusive end. For the largest unsigned value, which is what
  // 0 - 1 gives, the sum wraps to 0 and the test below treats the range as empty.
  const unsigned long end = last + 1;
  if (end <= first) return 1;
  ResidueOrder order = nullptr;
  if (direction == ASCENDING) order = ascending;
  if (direction == DESCENDING) order = descending;
  if (order == nullptr) return 1;
  // std::sort does not keep the order of equal elements, so a further key has to be sorted inside
  // each run of equal ones, as sortPdbResidues does, not beforehand.
  std::sort(residues.begin() + static_cast<long>(first), residues.begin() + static_cast<long>(end),
            [order](const std::unique_ptr<PdbResidue>& a, const std::unique_ptr<PdbResidue>& b) {
              return order(a.get(), b.get());
            });
  return 1;
}

// Calls visit(first, last) for every run of consecutive residues in
// [begin, end) that share the key.
template <typename Key, typename Visit>
void ForEachRun(const PdbResidueList& residues, unsigned long begin, unsigned long end, Key key,
                Visit visit) {
  // Keys 4, 4, 7 give visit(0, 1) and then visit(2, 2); an empty range gives no visit. The visitor
  // may reorder residues inside the run it receives, since the scan has already moved on to the
  // next run.
  unsigned long start = begin;
  for (unsigned long i = begin + 1; i <= end; ++i) {
    // The i == end test comes first: it closes the last run and keeps residues[end] from being
    // read.
    if (i == end || key(*residues[i]) != key(*residues[start])) {
      visit(start, i - 1);
      start = i;
    }
  }
}

// Index of the last atom named " CA " in the residue, or -1.
long LastCAlpha(const PdbResidue& residue) {
  long found = -1;
  for (unsigned long j = 0; j < residue.noOfPdbAtoms(); ++j) {
    // The name must match with its padding. In PDB columns " CA " is the alpha carbon, while "CA
    // " is calcium.
    if (residue.pdbAtom(j)->name() == " CA ") found = static_cast<long>(j);
  }
  return found;
}

// The two alphabets of the name conversions run in parallel.
bool AlphabetSizesMatch(unsigned long shortResNames, unsigned long resNames) {
  if (shortResNames == resNames) return true;
  DiagnosticStream() << "Error: shortResNameAlphabet.size() == " << shortResNames
                     << ", does not match resNameAlphabet.size() == " << resNames << std::endl;
  return false;
}

}  // namespace

// The list owns its residues through unique_ptr, so each one is cloned and no two chains share a
// residue.
PdbChain::PdbChain(const PdbChain& other) : chainID_(other.chainID_) {
  for (const auto& residue : other.pdbResidues_) pdbResidues_.push_back(residue->clone());
}

PdbChain::~PdbChain() {
  if (!clear()) DiagnosticStream() << "Error: PdbChain object not deleted" << std::endl;
}

PdbChain& PdbChain::operator=(const PdbChain& other) {
  // On self-assignment clear() would destroy the very residues that are to be cloned.
  if (this == &other) return *this;
  clear();
  for (const auto& residue : other.pdbResidues_) pdbResidues_.push_back(residue->clone());
  chainID_ = other.chainID_;
  return *this;
}

// A chain with an identifier but no residues exists; so does one with residues and a blank
// identifier.
int PdbChain::exists() const { return pdbResidues_.empty() && chainID_ == ' ' ? 0 : 1; }

// The identifier stays, so an emptied chain 'A' still exists and goes on refusing atoms of other
// chains; clear() resets that as well.
int PdbChain::clearPdbResidues() {
  pdbResidues_.clear();
  return 1;
}

int PdbChain::clear() {
  clearPdbResidues();
  chainID_ = ' ';
  return 1;
}

// Follows the scheme of PdbAtom: two cleared chains are equal. Otherwise residues are compared by
// position, so the same residues in another order make the chains differ.
int PdbChain::operator==(const PdbChain& other) const {
  if (this == &other) return 1;
  const int here = exists();
  if (here != other.exists()) return 0;
  if (!here) return 1;
  if (chainID_ != other.chainID_ || pdbResidues_.size() != other.pdbResidues_.size()) return 0;
  for (std::size_t i = 0; i < pdbResidues_.size(); ++i) {
    if (*pdbResidues_[i] != *other.pdbResidues_[i]) return 0;
  }
  return 1;
}

void PdbChain::info() const {
  std::ostream& out = DiagnosticStream();
  out << "#####" << std::endl << "## Begin PdbChain info" << std::endl << "#####" << std::endl;
  out << "pdbResidues_ size == " << pdbResidues_.size() << std::endl << std::endl;
  for (const auto& residue : pdbResidues_) residue->info();
  out << "chainID_ == " << chainID_ << std::endl << std::endl;
  out << "#####" << std::endl << "## End PdbChain info" << std::endl << "#####" << std::endl;
  out << std::endl;
}

int PdbChain::check() const {
  for (std::size_t i = 0; i < pdbResidues_.size(); ++i) {
    if (pdbResidues_[i]->chainID() != chainID_) {
      DiagnosticStream() << "Error: chainID_ == " << chainID_
                         << ", does not match chainID for pdbResidues_[" << i
                         << "] == " << pdbResidues_[i]->chainID() << std::endl;
      return 0;
    }
  }
  return 1;
}

int PdbChain::addPdbAtom(const PdbAtom& atom) {
  // A cleared chain takes its identifier from the first atom. After an atom of chain 'B', one of
  // chain 'A' is refused with 0.
  if (!exists()) {
    chainID_ = atom.chainID();
  } else {
    if (atom.chainID() != chainID_) return 0;
    for (auto& residue : pdbResidues_) {
      // The residues decide for themselves whether the atom belongs to them; the first in list
      // order to accept it ends the search.
      if (residue->addPdbAtom(atom)) return 1;
    }
  }
  // No residue took the atom, so a new one is appended and fed the atom through the same call.
  pdbResidues_.push_back(std::make_unique<PdbResidue>());
  return pdbResidues_.back()->addPdbAtom(atom);
}

int PdbChain::addPdbAtom(const std::string& line) {
  PdbAtom atom;
  // Lines that are not ATOM records return 0 before the chain is touched, so a whole file can be
  // passed in line by line.
  if (!atom.parse(line)) return 0;
  return addPdbAtom(atom);
}

int PdbChain::addPdbResidue(const PdbResidue& residue) {
  if (!exists()) {
    chainID_ = residue.chainID();
    pdbResidues_.push_back(residue.clone());
    return 1;
  }
  if (residue.chainID() != chainID_) return 0;
  for (auto& held : pdbResidues_) {
    // These five fields, with the chain identifier tested above, make up a residue's identity. A
    // match is overwritten where it stands, so the chain keeps its order and length and the
    // earlier atoms are not merged with the new ones.
    if (held->altLoc() == residue.altLoc() && held->resName() == residue.resName() &&
        held->resSeq() == residue.resSeq() && held->iCode() == residue.iCode() &&
        held->equivalence() == residue.equivalence()) {
      *held = residue;
      return 1;
    }
  }
  pdbResidues_.push_back(residue.clone());
  return 1;
}

int PdbChain::removePdbResidue(unsigned long i) {
  // The index must be below the residue count. Later residues move down by one index, but pointers
  // to them stay valid because the list holds pointers; the removed residue is destroyed.
  pdbResidues_.erase(pdbResidues_.begin() + static_cast<long>(i));
  return 1;
}

int PdbChain::setChainID(char chainID) {
  // The chain's identifier and those of its residues change together, which keeps check()
  // satisfied.
  chainID_ = chainID;
  for (auto& residue : pdbResidues_) {
    if (!residue->setChainID(chainID)) return 0;
  }
  return 1;
}

int PdbChain::translate(float dx, float dy, float dz) {
  for (auto& residue : pdbResidues_) {
    if (!residue->translate(dx, dy, dz)) return 0;
  }
  return 1;
}

std::int32_t PdbChain::renumberPdbAtoms(std::int32_t start, unsigned long first,
                                        unsigned long last) {
  if (pdbResidues_.empty() || first > last) return start;
  std::int32_t serial = start;
  // Each residue returns the next free serial, which starts the following one. From 10, residues
  // of 3 and 2 atoms get 10 to 12 and 13 to 14, and the result is 15.
  for (unsigned long i = first; i <= last; ++i) serial = pdbResidues_[i]->renumberPdbAtoms(serial);
  return serial;
}

std::int32_t PdbChain::renumberPdbResidues(std::int32_t start, unsigned long first,
                                           unsigned long last) {
  // With nothing to number, the result is start itself, although no residue received it.
  if (pdbResidues_.empty() || first > last) return start;
  // The alternate location is not part of the key, so neighbouring variants A and B of one residue
  // share a number.
  struct Key {
    std::int32_t resSeq;
    char iCode;
    std::int32_t equivalence;
    bool operator!=(const Key& o) const {
      return resSeq != o.resSeq || iCode != o.iCode || equivalence != o.equivalence;
    }
  };
  const auto keyOf = [](const PdbResidue& r) {
    return Key{r.resSeq(), r.iCode(), r.equivalence()};
  };
  std::int32_t number = start;
  // The first residue sets the key, so it gets start itself and the count rises only at the first
  // change.
  Key remembered = keyOf(*pdbResidues_[first]);
  for (unsigned long i = first; i <= last; ++i) {
    PdbResidue& residue = *pdbResidues_[i];
    // The key is copied before the setters below overwrite the number and insertion code it is
    // made of.
    const Key own = keyOf(residue);
    // Only neighbours are compared. From start 1, residues 52, 52A, 53 become 1, 2, 3; numbers 5,
    // 7, 5 also become 1, 2, 3, since the second 5 is not matched with the first. Sort beforehand
    // if equal residues may lie apart.
    if (own != remembered) {
      ++number;
      remembered = own;
    }
    residue.setResSeq(number);
    residue.setICode(' ');
  }
  return number;
}

int PdbChain::sortPdbResidues(PdbResidueList& residues, DIRECTION direction) {
  // An empty list must leave here, before n - 1 is formed from an unsigned zero.
  if (residues.empty()) return 1;
  const unsigned long n = residues.size();
  // Each key is sorted only inside the runs left equal by the one before, so this outermost sort
  // has to come first. Ascending, 52A, 53, 52 becomes 52A, 52, 53 or 52, 52A, 53 here; the
  // insertion code then settles the first two.
  sortPdbResiduesByResSeq(residues, direction, 0, n - 1);
  ForEachRun(residues, 0, n, [](const PdbResidue& r) { return r.resSeq(); },
             [&](unsigned long first, unsigned long last) {
               sortPdbResiduesByICode(residues, direction, first, last);
               // ForEachRun takes an exclusive end while visitors receive an inclusive last, hence
               // last + 1.
               ForEachRun(residues, first, last + 1, [](const PdbResidue& r) { return r.iCode(); },
                          [&](unsigned long from, unsigned long to) {
                            sortPdbResiduesByAltLoc(residues, direction, from, to);
                            for (unsigned long i = from; i <= to; ++i) {
                              PdbResidue& residue = *residues[i];
                              residue.sortPdbAtoms(direction, 0, residue.noOfPdbAtoms() - 1);
                            }
                          });
             });
  return 1;
}

int PdbChain::sortPdbResiduesByResSeq(PdbResidueList& residues, DIRECTION direction,
                                      unsigned long first, unsigned long last) {
  return SortRange(residues, direction, first, last, pdbResiduesByResSeqAscending,
                   pdbResiduesByResSeqDescending);
}

int PdbChain::sortPdbResiduesByICode(PdbResidueList& residues, DIRECTION direction,
                                     unsigned long first, unsigned long last) {
  return SortRange(residues, direction, first, last, pdbResiduesByICodeAscending,
                   pdbResiduesByICodeDescending);
}

int PdbChain::sortPdbResiduesByAltLoc(PdbResidueList& residues, DIRECTION direction,
                                      unsigned long first, unsigned long last) {
  return SortRange(residues, direction, first, last, pdbResiduesByAltLocAscending,
                   pdbResiduesByAltLocDescending);
}

Matrix<float> PdbChain::caDistance2Matrix() const {
  const unsigned long n = pdbResidues_.size();
  Matrix<float> distances(n, n);
  // Rows and columns of residues without a " CA " atom keep this 0, the same value as the
  // diagonal, so a 0 does not prove that two atoms coincide.
  distances.initAllVals(0.0f);
  // Where a residue has several " CA " atoms the last one counts.
  std::vector<const PdbAtom*> alphas(n, nullptr);
  // The atoms are looked up once per residue, not once per pair. The pointers are borrowed from
  // the residues, which do not change during the call.
  for (unsigned long i = 0; i < n; ++i) {
    const long j = LastCAlpha(*pdbResidues_[i]);
    if (j >= 0) alphas[i] = pdbResidues_[i]->pdbAtom(static_cast<unsigned long>(j));
  }
  for (unsigned long i = 0; i < n; ++i) {
    if (alphas[i] == nullptr) continue;
    for (unsigned long j = 0; j < n; ++j) {
      if (alphas[j] == nullptr) continue;
      const float dx = alphas[i]->x() - alphas[j]->x();
      const float dy = alphas[i]->y() - alphas[j]->y();
      const float dz = alphas[i]->z() - alphas[j]->z();
      // The distance stays squared: atoms at (0, 0, 0) and (3, 4, 0) give 25, not 5. A cutoff has
      // to be squared before it is compared with these values.
      distances(i, j) = dx * dx + dy * dy + dz * dz;
    }
  }
  return distances;
}

Seq<char> PdbChain::shortResNameSeq() const {
  Seq<char> sequence;
  for (const auto& residue : pdbResidues_) sequence.pushBack(residue->shortResName());
  return sequence;
}

int PdbChain::setShortResNames(const Seq<std::string>& resNameAlphabet,
                               const Seq<char>& shortResNameAlphabet) {
  if (!AlphabetSizesMatch(shortResNameAlphabet.size(), resNameAlphabet.size())) return 0;
  std::map<std::string, char> codes;
  for (unsigned long i = 0; i < resNameAlphabet.size(); ++i) {
    // If a name is listed twice, its later entry wins.
    codes[resNameAlphabet(i)] = shortResNameAlphabet(i);
  }
  // All residues are checked before any is changed, so an unknown name returns 0 with the short
  // names as they were.
  for (std::size_t i = 0; i < pdbResidues_.size(); ++i) {
    const std::string& name = pdbResidues_[i]->resName();
    if (codes.count(name) == 0) {
      DiagnosticStream()
          << "Error: resNameAlphabet is inconsistent with the resName of pdbResidues_[" << i << "]"
          << std::endl
          << "Error: '" << name << "' at position " << i << " is not present in resNameAlphabet"
          << std::endl;
      return 0;
    }
  }
  // The check above has found each name in the map, so this lookup adds no entry.
  for (auto& residue : pdbResidues_) residue->setShortResName(codes[residue->resName()]);
  return 1;
}

int PdbChain::setResNames(const Seq<char>& shortResNameAlphabet,
                          const Seq<std::string>& resNameAlphabet) {
  if (!AlphabetSizesMatch(shortResNameAlphabet.size(), resNameAlphabet.size())) return 0;
  std::map<char, std::string> names;
  for (unsigned long i = 0; i < shortResNameAlphabet.size(); ++i) {
    // Several names may share one code, and then the last wins. With MET and MSE both listed as
    // 'M', setShortResNames gives 'M' to either, but this conversion turns each 'M' into MSE.
    names[shortResNameAlphabet(i)] = resNameAlphabet(i);
  }
  // Again a full check before the first change, so an unknown code leaves the residue names alone.
  for (std::size_t i = 0; i < pdbResidues_.size(); ++i) {
    const char code = pdbResidues_[i]->shortResName();
    if (names.count(code) == 0) {
      DiagnosticStream()
          << "Error: shortResNameAlphabet is inconsistent with the shortResName of pdbResidues_["
          << i << "]" << std::endl
          << "Error: '" << code << "' at position " << i
          << " is not present in shortResNameAlphabet" << std::endl;
      return 0;
    }
  }
  for (auto& residue : pdbResidues_) residue->setResName(names[residue->shortResName()]);
  return 1;
}

int PdbChain::write(std::ostream& out) const {
  binary_fields::WriteChar(out, chainID_);
  // The count precedes the residues because read() has no other mark for the end of the chain.
  // Chain 'A' with 3 residues starts with 41 00 00 00 03.
  binary_fields::WriteUInt32(out, static_cast<std::uint32_t>(pdbResidues_.size()));
  for (const auto& residue : pdbResidues_) residue->write(out);
  // A full disk shows only when the buffer reaches the file.
  out.flush();
  return out ? 1 : 0;
}

int PdbChain::read(std::ifstream& in) {
  if (!in.is_open() || !in.good()) return 0;
  // As for residues: read into a copy, each residue made once its record
  // has been read, so that a short file leaves the chain as it was.
  PdbChain chain;
  std::uint32_t count = 0;
  if (!binary_fields::ReadChar(in, chain.chainID_) || !binary_fields::ReadUInt32(in, count)) {
    return 0;
  }
  // One residue is reused as a scratch for all the records; the clone is what the list keeps,
  // since the next read overwrites the scratch.
  PdbResidue residue;
  for (std::uint32_t i = 0; i < count; ++i) {
    // A count larger than the number of records present ends here with 0. The chain is unchanged,
    // but the stream is not moved back.
    if (!residue.read(in)) return 0;
    chain.pdbResidues_.push_back(residue.clone());
  }
  // Swapping hands over the residues without cloning them again; the old ones go to the local
  // chain and are destroyed with it on return.
  pdbResidues_.swap(chain.pdbResidues_);
  chainID_ = chain.chainID_;
  return 1;
}

std::ostream& operator<<(std::ostream& out, const PdbChain* chain) {
  if (chain == nullptr) return out;
  // Passes residue pointers on to the residue's own stream operator; a chain without residues
  // writes nothing.
  for (unsigned long i = 0; i < chain->noOfPdbResidues(); ++i) out << chain->pdbResidue(i);
  return out;
}

// Strict comparisons, as in the other orders below, because std::sort needs equal keys to compare
// false both ways.
bool pdbResiduesByResSeqAscending(const PdbResidue* a, const PdbResidue* b) {
  return a->resSeq() < b->resSeq();
}

bool pdbResiduesByResSeqDescending(const PdbResidue* a, const PdbResidue* b) {
  return a->resSeq() > b->resSeq();
}

bool pdbResiduesByICodeAscending(const PdbResidue* a, const PdbResidue* b) {
  // A blank (32) comes before 'A' (65), so residue 52 precedes 52A in ascending order. A byte of
  // 0xE9 counts as -23 and comes before the blank.
  return Signed(a->iCode()) < Signed(b->iCode());
}

bool pdbResiduesByICodeDescending(const PdbResidue* a, const PdbResidue* b) {
  return Signed(a->iCode()) > Signed(b->iCode());
}

bool pdbResiduesByAltLocAscending(const PdbResidue* a, const PdbResidue* b) {
  return Signed(a->altLoc()) < Signed(b->altLoc());
}

bool pdbResiduesByAltLocDescending(const PdbResidue* a, const PdbResidue* b) {
  // Descending order puts the blank location after the lettered ones: B, A, blank.
  return Signed(a->altLoc()) > Signed(b->altLoc());
}

}  // namespace pelorvaine

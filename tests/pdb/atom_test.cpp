// Tests of Atom and FullAtom: derived codes, copies, the pools and the atom
// order.
#include "pdb/atom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace pelorvaine {
namespace {

// Pins down what an atom derives from its name and residue name, what survives each kind of copy,
// how the pools hand out and take back memory, and how CompareAtoms orders atoms. The pool tests
// share one process-wide pool with the other tests here, so they compare block counts with a
// starting value instead of expecting absolute ones. The order tests pass their atoms through
// SortedNames, which turns the sorted result into strings and frees the atoms.
TEST(Atom, FlagsCarryTheSideChainReferenceBit) {
  struct Case {
    const char* name;
    const char* resName;
    AtomFlags flags;
  } cases[] = {
      {" CA ", "GLY", 0x110082 | 0xC000000},
      {" CA ", "ALA", 0x110082},
      {" CB ", "ALA", 0x110102 | 0x4000000},
      {" CB ", "XYZ", 0x110102 | 0x4000000},  // unknown residues too
      {" CB ", "GLY", 0x110102},
      {" CA ", "XYZ", 0x110082},
      {"1HB ", "SER", 0x200000 | 0x10 | 0x100 | 0x10000},
      {"HB1 ", "SER", 0x20 | 0x4000 | 0x10000},
  };
  for (const Case& c : cases) {
    Atom atom(0.0, 0.0, 0.0, c.name, c.resName, 1, ' ');
    EXPECT_EQ(atom.flags, c.flags) << c.name << " " << c.resName;
  }
  // The residue type of an unknown name is -1, yet the table above expects its CB to carry the
  // same flags as the CB of alanine.
  Atom unknown(0.0, 0.0, 0.0, " CB ", "XYZ", 1, ' ');
  EXPECT_EQ(unknown.residueType, -1);
}

TEST(Atom, ConstructorsSetNamesCodesAndClearLinks) {
  // These values are exact in binary, so the float constructor can be held to the same equality as
  // the two double ones, with no tolerance.
  const float xyzf[3] = {1.5f, -2.25f, 3.0f};
  const double xyzd[3] = {1.5, -2.25, 3.0};
  Atom fromFloat(xyzf, " SG ", "CYS", -12, 'B');
  Atom fromDouble(xyzd, " SG ", "CYS", -12, 'B');
  Atom fromScalars(1.5, -2.25, 3.0, " SG ", "CYS", -12, 'B');
  // The three constructors must leave identical atoms. Residue number -12 also shows that the sign
  // is kept.
  for (const Atom* atom : {&fromFloat, &fromDouble, &fromScalars}) {
    EXPECT_EQ(atom->coord[0], 1.5);
    EXPECT_EQ(atom->coord[1], -2.25);
    EXPECT_EQ(atom->coord[2], 3.0);
    EXPECT_STREQ(atom->name, " SG ");
    EXPECT_STREQ(atom->resName, "CYS");
    EXPECT_EQ(atom->resSeq, -12);
    EXPECT_EQ(atom->iCode, 'B');
    EXPECT_EQ(atom->residueType, 1);
    EXPECT_EQ(atom->flags, kMaskSG);
    EXPECT_EQ(atom->ljType, 9);
    EXPECT_EQ(atom->contactType, 18);
    EXPECT_EQ(atom->gridIndex, 0);
    EXPECT_EQ(atom->next, nullptr);
    EXPECT_EQ(atom->prev, nullptr);
    EXPECT_EQ(atom->residue, nullptr);
    EXPECT_EQ(atom->gridNext, nullptr);
  }
  FullAtom full(xyzd, " N  ", "ALA", 3, ' ');
  EXPECT_EQ(full.chainID, ' ');
  EXPECT_EQ(full.altLoc, ' ');
  EXPECT_EQ(full.occupancy, 1.0);
  EXPECT_EQ(full.tempFactor, 0.0);
  EXPECT_STREQ(full.segID, "");
  EXPECT_STREQ(full.element, "");
  EXPECT_STREQ(full.charge, "");
}

// Names longer than their PDB fields are cut, not written past the arrays.
TEST(Atom, OverlongNamesAreCutToFourCharacters) {
  Atom atom(0.0, 0.0, 0.0, " CA EXTRA", "ALANINE", 1, ' ');
  EXPECT_STREQ(atom.name, " CA ");
  EXPECT_STREQ(atom.resName, "ALAN");
  // An overlong residue name still resolves to a type and does not fall back to -1, the value for
  // an unknown residue.
  EXPECT_EQ(atom.residueType, 5);
  EXPECT_EQ(atom.flags, kMaskCA);
}

TEST(Atom, CopiesRecomputeFlagsFullAtomCopiesKeepThem) {
  const double xyz[3] = {4.0, 5.0, 6.0};
  FullAtom full(xyz, " CB ", "LEU", 7, 'A');
  full.chainID = 'Q';
  full.altLoc = 'B';
  full.occupancy = 0.5;
  full.tempFactor = 31.25;
  std::strcpy(full.segID, "SEG1");
  std::strcpy(full.element, " C");
  std::strcpy(full.charge, "1+");
  // This bit cannot come from the name CB, so it tells a copy that keeps the flags from one that
  // works them out again.
  full.flags |= kFlagCentroid;
  full.gridIndex = 17;
  Atom neighbour(0.0, 0.0, 0.0, " CA ", "LEU", 7, 'A');
  // The links and the grid index get non-default values so that the copy can be seen to clear
  // them. A copy that kept the links would point into a list it is not part of.
  full.next = full.prev = &neighbour;

  FullAtom fullCopy(full);
  EXPECT_EQ(fullCopy.flags, full.flags);  // centroid mark kept
  EXPECT_EQ(fullCopy.chainID, 'Q');
  EXPECT_EQ(fullCopy.altLoc, 'B');
  EXPECT_EQ(fullCopy.occupancy, 0.5);
  EXPECT_EQ(fullCopy.tempFactor, 31.25);
  EXPECT_STREQ(fullCopy.segID, "SEG1");
  EXPECT_STREQ(fullCopy.element, " C");
  EXPECT_STREQ(fullCopy.charge, "1+");
  EXPECT_EQ(fullCopy.next, nullptr);
  EXPECT_EQ(fullCopy.prev, nullptr);
  EXPECT_EQ(fullCopy.gridIndex, 0);

  // A plain copy of a FullAtom is a plain Atom whose flags come from the name.
  Atom* plain = new Atom(full);
  // typeid looks at the dynamic type here, so this shows that the FullAtom part was dropped and
  // not merely hidden behind an Atom pointer.
  EXPECT_EQ(typeid(*plain), typeid(Atom));
  // The centroid mark set on the source is gone, and the side-chain reference bit of a leucine CB
  // is there.
  EXPECT_EQ(plain->flags, kMaskCB | kFlagSideChainRef);
  EXPECT_STREQ(plain->name, " CB ");
  EXPECT_EQ(plain->coord[2], 6.0);
  EXPECT_EQ(plain->iCode, 'A');
  EXPECT_EQ(plain->next, nullptr);
  delete plain;

  // residueType and the typing codes are copied, not rederived.
  Atom typed(0.0, 0.0, 0.0, " CB ", "UNK", 1, ' ');
  typed.residueType = 5;
  typed.ljType = 5;
  Atom typedCopy(typed);
  EXPECT_EQ(typedCopy.residueType, 5);
  EXPECT_EQ(typedCopy.ljType, 5);
}

TEST(AtomPool, FreedObjectIsReusedFirst) {
  Atom* a = new Atom(0.0, 0.0, 0.0, " CA ", "ALA", 1, ' ');
  Atom* b = new Atom(0.0, 0.0, 0.0, " CA ", "ALA", 2, ' ');
  // Freeing a and then b leaves b on top of the free list with a beneath it, so the next two
  // allocations return b and then a.
  delete a;
  delete b;
  Atom* c = new Atom(0.0, 0.0, 0.0, " N  ", "GLY", 3, ' ');
  Atom* d = new Atom(0.0, 0.0, 0.0, " N  ", "GLY", 4, ' ');
  EXPECT_EQ(c, b);  // last freed, first reused
  EXPECT_EQ(d, a);
  delete c;
  delete d;

  const double xyz[3] = {0.0, 0.0, 0.0};
  Atom* full = new FullAtom(xyz, " O  ", "ALA", 1, ' ');
  delete full;  // through the base: back to the FullAtom pool
  FullAtom* again = new FullAtom(xyz, " O  ", "ALA", 1, ' ');
  // Had the slot gone to the Atom pool, this allocation would have come from a different address.
  EXPECT_EQ(static_cast<Atom*>(again), full);
  delete again;
}

// Blocks hold 512 objects handed out in address order; the 513th object of
// a run needs a second block.
TEST(AtomPool, BlocksOf512InAddressOrder) {
  std::vector<Atom*> atoms;
  std::size_t blocks = Atom::PoolBlockCount();
  // Use up whatever earlier tests left on the free list.
  while (Atom::PoolBlockCount() == blocks) {
    atoms.push_back(new Atom(0.0, 0.0, 0.0, " CA ", "ALA", 1, ' '));
  }
  std::size_t firstOfBlock = atoms.size() - 1;
  // With the one already taken, these 511 atoms fill the block exactly: 1 + 511 = 512. The count
  // may therefore rise by one only.
  for (int i = 0; i < 511; ++i) atoms.push_back(new Atom(0.0, 0.0, 0.0, " CA ", "ALA", 1, ' '));
  EXPECT_EQ(Atom::PoolBlockCount(), blocks + 1);
  // Neighbouring slots lie exactly sizeof(Atom) apart, with no header or padding between them.
  for (std::size_t i = firstOfBlock + 1; i < atoms.size(); ++i) {
    ASSERT_EQ(
        reinterpret_cast<std::uintptr_t>(atoms[i]) - reinterpret_cast<std::uintptr_t>(atoms[i - 1]),
        sizeof(Atom));
  }
  // This is object 513 counted from the start of the fresh block, and the free list is empty, so
  // another block is needed.
  atoms.push_back(new Atom(0.0, 0.0, 0.0, " CA ", "ALA", 1, ' '));
  EXPECT_EQ(Atom::PoolBlockCount(), blocks + 2);
  for (Atom* atom : atoms) delete atom;
  EXPECT_EQ(Atom::PoolBlockCount(), blocks + 2);  // blocks are kept
}

// A class derived further has another size: it must not be put into a pool
// slot of the base.
TEST(AtomPool, DerivedClassesUseTheGeneralAllocator) {
  struct TaggedAtom : Atom {
    TaggedAtom() : Atom(0.0, 0.0, 0.0, " CA ", "ALA", 1, ' ') {}
    // The eight extra doubles make the object larger than a pool slot; reading the last one back
    // below checks the far end of it.
    double extra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  };
  std::size_t blocks = Atom::PoolBlockCount();
  Atom* tagged = new TaggedAtom;
  EXPECT_EQ(static_cast<TaggedAtom*>(tagged)->extra[7], 8.0);
  // Deleting through the base needs the virtual destructor, which lets the deallocation go by the
  // real class and not by Atom.
  delete tagged;
  EXPECT_EQ(Atom::PoolBlockCount(), blocks);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(AtomPool, FreedAtomsArePoisoned) {
  Atom* atom = new Atom(0.0, 0.0, 0.0, " CA ", "ALA", 1, ' ');
  // The address is saved before the delete because only the sanitizer's shadow state is queried
  // afterwards; the freed memory itself is not read.
  double* coord = atom->coord;
  EXPECT_FALSE(__asan_address_is_poisoned(coord));
  delete atom;
  EXPECT_TRUE(__asan_address_is_poisoned(coord));
}
#endif

// Takes ownership of the atoms: they are deleted here, so the pointers left in the caller's vector
// must not be used again. Each label joins number, insertion code and name, so residue 10 with a
// blank code and name " N  " gives "10  N  ". The stable sort keeps atoms that compare equal in
// input order.
std::vector<std::string> SortedNames(std::vector<Atom*> atoms) {
  std::stable_sort(atoms.begin(), atoms.end(),
                   [](const Atom* a, const Atom* b) { return CompareAtoms(a, b) < 0; });
  std::vector<std::string> names;
  for (Atom* atom : atoms) {
    names.push_back(std::to_string(atom->resSeq) + atom->iCode + atom->name);
    delete atom;
  }
  return names;
}

TEST(CompareAtoms, ResidueOrderBackboneSideChainThenHydrogens) {
  struct Key {
    short resSeq;
    char iCode;
    const char* name;
  };
  // The table is the expected order itself. A blank insertion code comes before 'A', and both come
  // before residue 11. OD1 precedes ND2 because the branch digit counts before the element.
  const Key order[] = {
      {10, ' ', " N  "}, {10, ' ', " CA "}, {10, ' ', " C  "}, {10, ' ', " O  "}, {10, ' ', " CB "},
      {10, ' ', " CG "}, {10, ' ', " CG1"}, {10, ' ', " CG2"}, {10, ' ', " CD "}, {10, ' ', " CD1"},
      {10, ' ', " OD1"}, {10, ' ', " ND2"}, {10, ' ', " CE "}, {10, ' ', " CZ "}, {10, ' ', " CH2"},
      {10, ' ', " OXT"}, {10, ' ', " H  "}, {10, ' ', " HA "}, {10, ' ', "1HB "}, {10, ' ', "2HB "},
      {10, ' ', " HG1"}, {10, ' ', "1HD1"}, {10, 'A', " N  "}, {10, 'A', " CA "}, {11, ' ', " N  "},
      {11, ' ', " CB "},
  };
  std::vector<std::string> expected;
  std::vector<Atom*> atoms;
  for (const Key& key : order) {
    expected.push_back(std::to_string(key.resSeq) + key.iCode + key.name);
    atoms.insert(atoms.begin(), new Atom(0.0, 0.0, 0.0, key.name, "TRP", key.resSeq, key.iCode));
  }
  // Inserting at the front reversed the 26 atoms; the rotation then makes the input start at 1HB,
  // run down to the first N and continue with CB of residue 11. The sort thus gets neither sorted
  // nor simply reversed input.
  std::rotate(atoms.begin(), atoms.begin() + 7, atoms.end());
  EXPECT_EQ(SortedNames(atoms), expected);
}

TEST(CompareAtoms, TiesBrokenByPrefixThenElement) {
  auto make = [](const char* name) { return new Atom(0.0, 0.0, 0.0, name, "LIG", 1, ' '); };
  // Same remoteness and branch: the first character, then the element.
  std::vector<Atom*> atoms = {make(" N2 "), make(" C2 "), make("1N2 ")};
  EXPECT_EQ(SortedNames(atoms), (std::vector<std::string>{"1  C2 ", "1  N2 ", "1 1N2 "}));
  // Letters outside the Greek order rank by their character code, after it.
  atoms = {make(" CJ "), make(" CW "), make(" CQ "), make(" C0 ")};
  EXPECT_EQ(SortedNames(atoms), (std::vector<std::string>{"1  C0 ", "1  CQ ", "1  CW ", "1  CJ "}));

  Atom a(0.0, 0.0, 0.0, " CA ", "ALA", 5, ' ');
  Atom b(9.0, 9.0, 9.0, " CA ", "GLY", 5, ' ');
  // Position and residue name differ, yet the result is 0: neither takes part in the order.
  EXPECT_EQ(CompareAtoms(&a, &b), 0);
  // Residue numbers compare as signed values, so -5 sorts before 5, and swapping the arguments
  // must flip the sign.
  Atom negative(0.0, 0.0, 0.0, " CA ", "ALA", -5, ' ');
  EXPECT_LT(CompareAtoms(&negative, &a), 0);
  EXPECT_GT(CompareAtoms(&a, &negative), 0);
}

}  // namespace
}  // namespace pelorvaine

// Tests of the chain copies and of chains built from backbone records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "pdb/backbone_records.h"
#include "pdb/chain.h"
#include "support/strings.h"
#include "tests/pdb/atom_fixtures.h"

namespace pelorvaine {
namespace {

using pelorvaine::testing::AtomSpec;
using pelorvaine::testing::MakeChain;

// The result is null when the example cannot be read, so a caller must check it before use.
std::unique_ptr<Chain> RealChain() {
  return pelorvaine::testing::ReadAtomRecords(pelorvaine::testing::ExampleFile("1hpv_A.pdb"));
}

// Walks both lists in step. A failed ASSERT here returns from this helper alone, and the calling
// test carries on with its own checks.
void ExpectSameAtoms(const Chain& copy, const Chain& source) {
  ASSERT_EQ(copy.atomCount, source.atomCount);
  const Atom* a = copy.firstAtom;
  // The source drives the loop. The null check in the body keeps a copy with too few linked atoms
  // from being dereferenced.
  for (const Atom* s = source.firstAtom; s != nullptr; s = s->next, a = a->next) {
    ASSERT_NE(a, nullptr);
    // Asks for exactly Atom, not for a class derived from it.
    EXPECT_EQ(typeid(*a), typeid(Atom));
    EXPECT_STREQ(a->name, s->name);
    EXPECT_STREQ(a->resName, s->resName);
    EXPECT_EQ(a->resSeq, s->resSeq);
    EXPECT_EQ(a->iCode, s->iCode);
    // A byte comparison is stricter than ==: 0.0 and -0.0 would count as different.
    EXPECT_EQ(std::memcmp(a->coord, s->coord, sizeof a->coord), 0);
    EXPECT_EQ(a->residueType, s->residueType);
    EXPECT_EQ(a->ljType, s->ljType);
    EXPECT_EQ(a->contactType, s->contactType);
    // Compared with freshly computed flags, not with s->flags, because a source atom may carry
    // extra bits that a copy must not inherit.
    EXPECT_EQ(a->flags, ComputeAtomFlags(s->name, s->residueType));
  }
  EXPECT_EQ(a, nullptr);
}

TEST(ChainCopy, DeepCopyOfARealChain) {
  auto source = RealChain();
  ASSERT_TRUE(source) << "cannot read examples/1hpv_A.pdb";
  // The numeric fields get different values, so a copy that mixed up two of them would fail.
  source->chainNumber = 3;
  source->iterations = 4;
  source->refine = 5;
  source->temperature = 300.5;
  ReplaceString(source->fileName, "/models/1hpv_A.pdb");
  source->stats = std::make_unique<ChainStats>();
  source->stats->RoG = 13.25;
  source->stats->MS = 0.75;
  source->stats->Age = 2.0;
  source->stats->firstMask = 0x1 | 0x800;
  source->stats->secondMask = 0x20000;
  // Never given a value: what matters is its address, which must arrive unchanged in the copied
  // record.
  int marker;
  source->stats->opaque = &marker;
  // Sets a bit by hand on one source atom, so that ExpectSameAtoms can tell recomputed flags from
  // copied ones.
  source->AtomAt(5)->flags |= kFlagCentroid;
  // Must come before the comparison loop below, which reads source->residues.
  source->ComputeTorsions();

  Chain copy(*source, true);
  ExpectSameAtoms(copy, *source);
  // The chain letter is left behind even by a deep copy: 'A' in the source, a blank in the copy.
  EXPECT_EQ(source->chainID, 'A');
  EXPECT_EQ(copy.chainID, ' ');
  EXPECT_EQ(copy.chainNumber, 3u);
  EXPECT_EQ(copy.iterations, 4u);
  EXPECT_EQ(copy.refine, 5u);
  EXPECT_EQ(copy.temperature, 300.5);
  ASSERT_NE(copy.fileName, nullptr);
  // Different pointers with equal text: the copy holds its own string.
  EXPECT_NE(copy.fileName, source->fileName);
  EXPECT_STREQ(copy.fileName, "/models/1hpv_A.pdb");
  ASSERT_NE(copy.stats, nullptr);
  EXPECT_EQ(std::memcmp(copy.stats.get(), source->stats.get(), sizeof(ChainStats)), 0);
  EXPECT_EQ(copy.cacheFlags, 0);
  EXPECT_EQ(copy.residues, nullptr);
  EXPECT_EQ(copy.next, nullptr);
  EXPECT_EQ(copy.owner, nullptr);

  // Derived data computed on demand agree with the source's.
  EXPECT_EQ(copy.ResidueCount(false), 99u);
  EXPECT_STREQ(copy.Sequence(), source->Sequence());
  // The copy starts without a residue table, so its torsions have to be computed before residues
  // is indexed.
  copy.ComputeTorsions();
  for (unsigned i = 0; i < 99; ++i) {
    EXPECT_EQ(copy.residues[i].phi, source->residues[i].phi) << i;
    EXPECT_EQ(copy.residues[i].psi, source->residues[i].psi) << i;
    EXPECT_EQ(copy.residues[i].omega, source->residues[i].omega) << i;
  }
}

TEST(ChainCopy, ShallowCopyHasAtomsOnly) {
  auto source =
      MakeChain({AtomSpec{" N  ", "ALA", 1, ' ', 1, 2, 3}, {" CA ", "ALA", 1, ' ', 4, 5, 6}});
  source->chainNumber = 9;
  source->chainID = 'C';
  ReplaceString(source->fileName, "a.pdb");
  source->stats = std::make_unique<ChainStats>();
  // Called for its side effect: the source should hold a sequence when it is copied, or the null
  // check on copy.sequence would prove little.
  source->Sequence();
  Chain copy(*source, false);
  ExpectSameAtoms(copy, *source);
  EXPECT_EQ(copy.chainNumber, 0u);
  EXPECT_EQ(copy.fileName, nullptr);
  EXPECT_EQ(copy.stats, nullptr);
  EXPECT_EQ(copy.chainID, ' ');
  EXPECT_EQ(copy.sequence, nullptr);
  EXPECT_EQ(copy.cacheFlags, 0);
}

TEST(ChainCopy, DeepCopyAlwaysCarriesAZeroedRecord) {
  unsigned char zero[sizeof(ChainStats)] = {};
  for (bool withRecord : {false, true}) {
    Chain source;
    if (withRecord) source.stats = std::make_unique<ChainStats>();
    Chain copy(source, true);
    ASSERT_NE(copy.stats, nullptr);
    // A source without a record still yields one in the deep copy, with each byte zero.
    EXPECT_EQ(std::memcmp(copy.stats.get(), zero, sizeof zero), 0);
    EXPECT_EQ(copy.fileName, nullptr);
    EXPECT_EQ(copy.atomCount, 0u);
  }
}

TEST(BackboneChain, AtomsOfThePresentPositions) {
  BackboneRecord records[3];
  for (int i = 0; i < 3; ++i) {
    records[i].residueType = 5;
    for (int k = 0; k < 3; ++k) {
      // The value encodes record and position: the CA of record 1 gets 10 * 1 + 2 = 12 on each
      // axis.
      records[i].nPos[k] = 10 * i + 1;
      records[i].caPos[k] = 10 * i + 2;
      records[i].cPos[k] = 10 * i + 3;
      records[i].oPos[k] = 10 * i + 4;
      records[i].cbPos[k] = 10 * i + 5;
    }
  }
  // One bit per position, in the order N, CA, C, O, CB: 0x1F yields five atoms, 0x07 the first
  // three and 0x00 none, eight in total.
  records[0].present = 0x1F;
  records[1].present = 0x07;
  records[1].residueType = 0;
  records[2].present = 0x00;
  // The 10 is the number of the first residue, so record 1 becomes residue 11.
  BackboneRecordSet set{3, 10, records};
  Chain chain(set);
  struct Expected {
    const char* name;
    const char* resName;
    int resSeq;
    double x;
  } expected[] = {{" N  ", "ALA", 10, 1},  {" CA ", "ALA", 10, 2}, {" C  ", "ALA", 10, 3},
                  {" O  ", "ALA", 10, 4},  {" CB ", "ALA", 10, 5}, {" N  ", "GLY", 11, 11},
                  {" CA ", "GLY", 11, 12}, {" C  ", "GLY", 11, 13}};
  // Has to stop the test on a mismatch, since the loop below follows atom->next without a null
  // check.
  ASSERT_EQ(chain.atomCount, 8u);
  const Atom* atom = chain.firstAtom;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(atom->name, e.name);
    EXPECT_STREQ(atom->resName, e.resName);
    EXPECT_EQ(atom->resSeq, e.resSeq);
    EXPECT_EQ(atom->iCode, ' ');
    EXPECT_EQ(atom->coord[0], e.x);
    EXPECT_EQ(atom->coord[2], e.x);
    atom = atom->next;
  }
  EXPECT_EQ(chain.chainNumber, 0u);
  EXPECT_EQ(chain.chainID, ' ');
  EXPECT_EQ(chain.fileName, nullptr);
  EXPECT_EQ(chain.stats, nullptr);
  // The record with no positions present adds no residue.
  EXPECT_EQ(chain.ResidueCount(false), 2u);
}

TEST(BackboneChain, UnknownTypesAndGlycineBeta) {
  BackboneRecord records[4];
  // 23, 28 and -1 come out as UNK, while 0 is a glycine, which keeps its CB when the record says
  // it is present.
  const ResidueType types[] = {23, 28, -1, 0};
  for (int i = 0; i < 4; ++i) {
    records[i].residueType = types[i];
    records[i].present = kBackboneHasCB;
  }
  Chain chain(BackboneRecordSet{4, 1, records});
  std::vector<std::string> names;
  for (const Atom* a = chain.firstAtom; a != nullptr; a = a->next)
    names.push_back(std::string(a->resName) + a->name);
  EXPECT_EQ(names, (std::vector<std::string>{"UNK CB ", "UNK CB ", "UNK CB ", "GLY CB "}));
  EXPECT_EQ(chain.lastAtom->flags, kMaskCB);  // no reference bit on a glycine CB
}

}  // namespace
}  // namespace pelorvaine

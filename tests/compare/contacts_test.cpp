// Contact lists and native-contact percentages: separation and distance
// rules on built chains, matching rules on hand-made lists, and a real chain
// against a brute-force count.
#include "compare/contacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "energy/chain_breaks.h"
#include "energy/solvation.h"
#include "energy/solvation_potential.h"
#include "pdb/chain.h"
#include "pdb/grid.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "tests/compare/engine_fixture.h"

namespace pelorvaine {
namespace {

// A straight chain of ALA residues 4 angstrom apart along x: C(k)-N(k+1) is
// 1.5 angstrom (no break), and the CB atoms lie exactly 4 |i - j| apart.
std::unique_ptr<Chain> StraightChain(int residues) {
  auto chain = std::make_unique<Chain>();
  for (int i = 0; i < residues; ++i) {
    const double x = 4.0 * i;
    const short number = static_cast<short>(i + 1);
    chain->AppendAtom(new Atom(x - 1.5, 0.0, 0.0, " N  ", "ALA", number, ' '));
    chain->AppendAtom(new Atom(x, 0.0, 0.0, " CA ", "ALA", number, ' '));
    chain->AppendAtom(new Atom(x + 1.0, 0.0, 0.0, " C  ", "ALA", number, ' '));
    chain->AppendAtom(new Atom(x, 2.0, 0.0, " CB ", "ALA", number, ' '));
  }
  return chain;
}

unsigned CountContacts(Chain* chain, double distance, int minSeparation) {
  ContactList list;
  BuildChainContactList(list, chain, distance, minSeparation, 0, kFlagSideChainRef);
  unsigned walked = 0;
  for (const Contact* c = list.head; c; c = c->next) ++walked;
  EXPECT_EQ(walked, list.count);
  return list.count;
}

TEST(ContactList, SeparationAndDistanceAreStrict) {
  auto chain = StraightChain(20);
  struct Case {
    double distance;
    int minSeparation;
    unsigned contacts;
  };
  const std::vector<Case> cases = {
      {24.0, 5, 0},     // separation 6 lies exactly at the distance: no contact
      {24.001, 5, 14},  // the 14 pairs (i, i + 6)
      {20.001, 5, 0},   // separation 5 is not greater than 5
      {24.001, 6, 0},
      {28.001, 5, 27},  // (i, i + 6) and (i, i + 7)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(CountContacts(chain.get(), c.distance, c.minSeparation), c.contacts);
  }
}

TEST(ContactList, ContactsAreSortedByResidues) {
  auto chain = StraightChain(20);
  ContactList list;
  BuildChainContactList(list, chain.get(), 28.001, 5, 0, kFlagSideChainRef);
  ASSERT_EQ(list.count, 27u);
  for (const Contact* c = list.head; c; c = c->next) {
    EXPECT_NEAR(c->distance, 4.0 * std::abs(c->atomA->resSeq - c->atomB->resSeq), 1e-12);
    EXPECT_EQ(c->separation, std::abs(c->atomA->resSeq - c->atomB->resSeq));
    if (c->next) {
      EXPECT_LE(CompareContacts(const_cast<Contact*>(c), c->next, nullptr), 0);
    }
  }
  EXPECT_EQ(list.tail->next, nullptr);
}

// Raises the logger's verbosity to see the separation warnings.
class SeparationWarnings : public pelorvaine::testing::EngineTest {};

// Residues 10, 11, 12, 13 | break | 13A, 13B, 13C, 13D, 14: positions 0 and
// 8 differ by 8, their numbers by 4.
void BuildBrokenChain(Chain& chain) {
  const short numbers[] = {10, 11, 12, 13, 13, 13, 13, 13, 14};
  const char codes[] = {' ', ' ', ' ', ' ', 'A', 'B', 'C', 'D', ' '};
  for (int i = 0; i < 9; ++i) {
    const double x = 4.0 * i + (i >= 4 ? 10.0 : 0.0);  // C(13)-N(13A) is 11.5 apart
    chain.AppendAtom(new Atom(x - 1.5, 0.0, 0.0, " N  ", "ALA", numbers[i], codes[i]));
    chain.AppendAtom(new Atom(x, 0.0, 0.0, " CA ", "ALA", numbers[i], codes[i]));
    chain.AppendAtom(new Atom(x + 1.0, 0.0, 0.0, " C  ", "ALA", numbers[i], codes[i]));
    chain.AppendAtom(new Atom(x, 2.0, 0.0, " CB ", "ALA", numbers[i], codes[i]));
  }
}

TEST_F(SeparationWarnings, SeparationAcrossABreakUsesResidueNumbers) {
  Chain chain;
  BuildBrokenChain(chain);
  ASSERT_EQ(chain.AssignResidues(false, true), 1);
  ASSERT_EQ(DetectChainBreaks(&chain), 1u);
  auto cb = [&](unsigned index) { return chain.GetResidue(index)->sideChainRef; };

  EXPECT_EQ(SequenceSeparation(&chain, cb(1), cb(4), 5), 3);  // across the break, 3 <= 5
  EXPECT_EQ(SequenceSeparation(&chain, cb(1), cb(4), 3), 3);  // 3 <= 3: by position still
  EXPECT_EQ(SequenceSeparation(&chain, cb(4), cb(8), 2), 4);  // no break between them

  // One warning per residue on the way whose insertion code differs from
  // the first atom's: 13A .. 13D, from residue 10 and from residue 11 alike.
  verbosityLevel = 2;
  struct Case {
    unsigned from, to;
    int separation;
    const char* line;
  } cases[] = {{0, 8, 4, "WARN  : Possible sequence separation error   10  -   14  = 4\n"},
               {1, 8, 3, "WARN  : Possible sequence separation error   11  -   14  = 3\n"}};
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SequenceSeparation(&chain, cb(c.from), cb(c.to), 2), c.separation);
    const std::string line = c.line;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + line + line + line);
  }
}

// Contacts come sorted by the residue of their first atom, then of their
// second, each by number and then insertion code: 13 < 13A < ... < 13D < 14.
TEST(ContactList, SortedByNumberThenInsertionCode) {
  Chain chain;
  BuildBrokenChain(chain);
  ContactList list;
  BuildChainContactList(list, &chain, 100.0, -1, 0, kFlagSideChainRef);
  ASSERT_EQ(list.count, 9u * 8u / 2u);
  auto key = [](const Atom* a) { return std::make_pair(a->resSeq, static_cast<int>(static_cast<signed char>(a->iCode))); };
  for (const Contact* c = list.head; c && c->next; c = c->next) {
    const auto here = std::make_pair(key(c->atomA), key(c->atomB));
    const auto next = std::make_pair(key(c->next->atomA), key(c->next->atomB));
    EXPECT_LE(here, next);
  }
}

// More contacts than 16 bits can count: 400 reference atoms in a 5 angstrom
// cube, every pair a contact.
TEST(ContactList, CountsBeyondSixteenBits) {
  Chain chain;
  for (int i = 0; i < 400; ++i) {
    chain.AppendAtom(new Atom((i % 7) * 0.7, (i / 7 % 7) * 0.7, (i / 49) * 0.6, " CB ", "ALA",
                              static_cast<short>(i + 1), ' '));
  }
  EXPECT_EQ(CountContacts(&chain, 10.0, -1), 400u * 399u / 2u);
}

// Hand-made lists over residue pairs; atoms are owned by the test.
class NativeContactMatching : public ::testing::Test {
 protected:
  Atom* AtomOf(int number) {
    atoms_.push_back(std::make_unique<Atom>(0.0, 0.0, 0.0, " CB ", "ALA",
                                            static_cast<short>(number), ' '));
    return atoms_.back().get();
  }
  void Add(ContactList& list, int i, int j) {
    Contact* c = new Contact;
    c->atomA = AtomOf(i);
    c->atomB = AtomOf(j);
    AppendContact(list, c);
  }

  std::vector<std::unique_ptr<Atom>> atoms_;
};

// Two contacts match when they join the same residues: number, insertion
// code and the three letters of the name.
TEST_F(NativeContactMatching, SameResidueNeedsNumberCodeAndName) {
  struct Case {
    short number;
    char iCode;
    const char* name;
    int same;
  } cases[] = {{12, ' ', "ALA", 1}, {13, ' ', "ALA", 0}, {12, 'A', "ALA", 0}, {12, ' ', "GLY", 0}, {12, ' ', "ALAX", 1}};
  const Atom reference(0.0, 0.0, 0.0, " CB ", "ALA", 12, ' ');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Atom other(1.0, 2.0, 3.0, " CA ", c.name, c.number, c.iCode);
    EXPECT_EQ(SameResidue(&reference, &other), c.same);
  }
  // A model contact whose residue has another name matches no reference contact.
  ContactList referenceList, model;
  Add(referenceList, 12, 40);
  Contact* renamed = new Contact;
  atoms_.push_back(std::make_unique<Atom>(0.0, 0.0, 0.0, " CB ", "GLY", static_cast<short>(12), ' '));
  renamed->atomA = atoms_.back().get();
  renamed->atomB = AtomOf(40);
  AppendContact(model, renamed);
  unsigned matched = 9, total = 9;
  EXPECT_EQ(NativeContactPercentage(&referenceList, &model, &matched, &total), 0.0);
  EXPECT_EQ(matched, 0u);
  EXPECT_EQ(total, 1u);
}

TEST_F(NativeContactMatching, ShareOfTheModelsContacts) {
  struct Case {
    std::vector<std::pair<int, int>> reference, model;
    double percent;
    unsigned matched, total;
  };
  std::vector<std::pair<int, int>> twenty, fifteen;
  for (int i = 0; i < 20; ++i) twenty.push_back({i, i + 10});
  for (int i = 0; i < 15; ++i) fifteen.push_back({i, i + 10});
  std::vector<std::pair<int, int>> fifteenAndOthers = fifteen;
  for (int i = 0; i < 30; ++i) fifteenAndOthers.push_back({100 + i, 200 + i});

  const std::vector<Case> cases = {
      {{{12, 40}}, {{40, 12}}, 100.0, 1, 1},                   // either order
      {fifteen, twenty, 75.0, 15, 20},                          // model list longer
      {fifteenAndOthers, twenty, 75.0, 15, 20},                 // reference list longer
      {twenty, {}, 0.0, 0, 0},                                  // empty model
      {{{12, 40}, {12, 40}}, {{12, 40}}, 100.0, 1, 1},          // one match per contact
      {{{12, 40}}, {{12, 40}, {40, 12}}, 50.0, 1, 2},
      {{{12, 40}}, {{12, 41}}, 0.0, 0, 1},
  };
  for (const Case& c : cases) {
    ContactList reference, model;
    for (auto [i, j] : c.reference) Add(reference, i, j);
    for (auto [i, j] : c.model) Add(model, i, j);
    unsigned matched = 99, total = 99;
    // Twice: flags left by the first comparison must not change the second.
    for (int round = 0; round < 2; ++round) {
      EXPECT_DOUBLE_EQ(NativeContactPercentage(&reference, &model, &matched, &total), c.percent);
      EXPECT_EQ(matched, c.matched);
      EXPECT_EQ(total, c.total);
    }
  }
}

// The matched flags mark the contacts of the latest comparison on both
// lists: a reference compared again with a model of as many contacts, none
// of them native, is left with no flag.
TEST_F(NativeContactMatching, FlagsMarkTheLatestMatches) {
  ContactList reference, native, foreign;
  for (auto [i, j] : std::vector<std::pair<int, int>>{{12, 40}, {13, 41}}) {
    Add(reference, i, j);
    Add(native, i, j);
  }
  Add(foreign, 50, 60);
  Add(foreign, 51, 61);
  unsigned matched = 0, total = 0;
  EXPECT_DOUBLE_EQ(NativeContactPercentage(&reference, &native, &matched, &total), 100.0);
  for (const Contact* c = reference.head; c; c = c->next) EXPECT_EQ(c->matched, 1);
  for (const Contact* c = native.head; c; c = c->next) EXPECT_EQ(c->matched, 1);
  EXPECT_DOUBLE_EQ(NativeContactPercentage(&reference, &foreign, &matched, &total), 0.0);
  for (const Contact* c = reference.head; c; c = c->next) EXPECT_EQ(c->matched, 0);
  for (const Contact* c = foreign.head; c; c = c->next) EXPECT_EQ(c->matched, 0);
}

std::unique_ptr<Chain> ReadExampleChain(const std::string& name) {
  const std::string path = std::string(PELORVAINE_SOURCE_DIR) + "/examples/" + name;
  Chain* chain = nullptr;
  if (!ReadChainFile(path.c_str(), chain, kReadModelAllAtoms, nullptr, 0, 1)) return nullptr;
  return std::unique_ptr<Chain>(chain);
}

// Brute force over every pair of residues of a real chain, by position (it
// has no chain break).
TEST(ContactList, RealChainMatchesBruteForce) {
  auto chain = ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  ASSERT_EQ(chain->AssignResidues(true, true), 1);
  ASSERT_EQ(DetectChainBreaks(chain.get()), 0u);

  for (double distance : {6.0, 7.5, 10.0}) {
    SCOPED_TRACE(distance);
    std::vector<const Atom*> refs;
    for (const Residue* r = chain->firstResidue; r; r = r->next) {
      refs.push_back(r->sideChainRef);
    }
    unsigned expected = 0;
    for (std::size_t i = 0; i < refs.size(); ++i) {
      for (std::size_t j = i + 6; j < refs.size(); ++j) {
        if (refs[i] && refs[j] && Chain::Distance(refs[i], refs[j]) < distance) ++expected;
      }
    }
    EXPECT_GT(expected, 50u);
    EXPECT_EQ(CountContacts(chain.get(), distance, 5), expected);
  }
}

// The residue pairs (by number, lower first) of a chain closer than the
// distance and farther apart than the separation, with their distances,
// found by brute force over every pair with the distance cache of a
// ChainDist; the chain has no break, so separation is by position.
std::map<std::pair<int, int>, double> BruteForceContacts(Chain* chain, double distance, int gap) {
  ChainDist cd(chain, distance, kFlagSideChainRef, nullptr);
  chain->AssignResidues(false, true);
  std::vector<const Residue*> residues;
  for (const Residue* r = chain->firstResidue; r; r = r->next) residues.push_back(r);
  std::map<std::pair<int, int>, double> pairs;
  for (std::size_t i = 0; i < residues.size(); ++i) {
    for (std::size_t j = i + gap + 1; j < residues.size(); ++j) {
      const Atom* a = residues[i]->sideChainRef;
      const Atom* b = residues[j]->sideChainRef;
      if (!a || !b) continue;
      const double r2 = cd.CachedDistance2(a, b, false);
      if (r2 < distance * distance) pairs[{a->resSeq, b->resSeq}] = std::sqrt(r2);
    }
  }
  return pairs;
}

std::map<std::pair<int, int>, double> ListedContacts(const ContactList& list) {
  std::map<std::pair<int, int>, double> pairs;
  for (const Contact* c = list.head; c; c = c->next) {
    const int a = c->atomA->resSeq, b = c->atomB->resSeq;
    pairs[{std::min(a, b), std::max(a, b)}] = c->distance;
  }
  return pairs;
}

// The lists built from the neighbour grid alone (memory linear in the
// chain) are those of the pair-distance cache, and so are the native
// contact counts of the two 1HPV chains.
TEST(ContactList, NeighbourGridGivesTheListsAndCountsOfTheDistanceCache) {
  auto a = ReadExampleChain("1hpv_A.pdb");
  auto b = ReadExampleChain("1hpv_B.pdb");
  ASSERT_TRUE(a && b) << "cannot read examples/1hpv_A.pdb and 1hpv_B.pdb";
  ASSERT_EQ(a->AssignResidues(true, true), 1);
  ASSERT_EQ(b->AssignResidues(true, true), 1);
  ASSERT_EQ(DetectChainBreaks(a.get()), 0u);
  ASSERT_EQ(DetectChainBreaks(b.get()), 0u);
  for (double distance : {6.0, 7.5, 10.0}) {
    SCOPED_TRACE(distance);
    const auto expectedA = BruteForceContacts(a.get(), distance, 5);
    const auto expectedB = BruteForceContacts(b.get(), distance, 5);
    ContactList listA, listB;
    BuildChainContactList(listA, a.get(), distance, 5, 0, kFlagSideChainRef);
    BuildChainContactList(listB, b.get(), distance, 5, 0, kFlagSideChainRef);
    EXPECT_EQ(listA.count, expectedA.size());
    EXPECT_EQ(ListedContacts(listA), expectedA);
    EXPECT_EQ(ListedContacts(listB), expectedB);
    for (const Contact* c = listA.head; c && c->next; c = c->next)
      EXPECT_LE(CompareContacts(const_cast<Contact*>(c), c->next, nullptr), 0);

    unsigned matched = 0;
    for (const auto& [pair, d] : expectedB) matched += expectedA.count(pair) ? 1u : 0u;
    unsigned gotMatched = 0, gotTotal = 0;
    const double percent = NativeContactsOfChains(a.get(), b.get(), &gotMatched, &gotTotal,
                                                  distance, 5, kFlagSideChainRef);
    EXPECT_EQ(gotTotal, expectedB.size());
    EXPECT_EQ(gotMatched, matched);
    EXPECT_NEAR(percent, 100.0 * matched / expectedB.size(), 1e-9);
  }
}

// The one-against-list form: the share of the model's contacts found in the
// reference's list. An exact excerpt of the reference keeps only native
// contacts; the reference has more.
TEST(ContactList, ModelAgainstTheReferenceList) {
  auto reference = ReadExampleChain("1hpv_A.pdb");
  auto full = ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(reference && full) << "cannot read examples/1hpv_A.pdb";
  Chain excerpt;
  for (const Atom* a = full->firstAtom; a; a = a->next) {
    if (a->resSeq <= 60) excerpt.AppendAtom(new Atom(*a));
  }
  ContactList referenceList;
  BuildChainContactList(referenceList, reference.get(), 7.5, 5, 0, kFlagSideChainRef);
  const unsigned excerptContacts = CountContacts(&excerpt, 7.5, 5);
  ASSERT_GT(excerptContacts, 20u);
  ASSERT_LT(excerptContacts, referenceList.count);
  ChainDist unused(reference.get(), nullptr);
  unsigned matched = 0, total = 0;
  EXPECT_DOUBLE_EQ(NativeContactsVsReference(unused, &referenceList, &excerpt, &matched, &total, 7.5, 5,
                                             kFlagSideChainRef),
                   100.0);
  EXPECT_EQ(matched, excerptContacts);
  EXPECT_EQ(total, excerptContacts);
  // Pairwise, the experiment's list is the reference.
  EXPECT_DOUBLE_EQ(NativeContactsOfChains(reference.get(), &excerpt, &matched, &total, 7.5, 5, kFlagSideChainRef),
                   100.0);
  EXPECT_EQ(total, excerptContacts);
}

// Contacts marked when both residues are buried, by the buried flags of the
// solvation term (computed again here on its own grid); the solvation
// potential is left as it was.
class BuriedContacts : public ::testing::Test {
 protected:
  BuriedContacts() { ResetSolvationPotential(); }
  ~BuriedContacts() override { ResetSolvationPotential(); }
};

// Reference atoms 1.5 A apart on a line: a residue has a neighbour within
// the solvation term's 11.5 A for every other residue up to 7 places away,
// so the three at each end have fewer than 10 and are not buried; contacts
// (under 7.5 A, more than 2 apart) join 3 or 4 places.
TEST_F(BuriedContacts, MarkedWhenBothResiduesAreBuried) {
  Chain chain;
  for (int i = 0; i < 40; ++i) chain.AppendAtom(new Atom(1.5 * i, 0.0, 0.0, " CB ", "ALA", static_cast<short>(i + 1), ' '));
  ContactList list;
  BuildChainContactList(list, &chain, 7.5, 2, 1, kFlagSideChainRef);
  EXPECT_EQ(list.count, CountContacts(&chain, 7.5, 2));
  std::vector<std::pair<const Contact*, int>> marks;
  for (const Contact* c = list.head; c; c = c->next) marks.push_back({c, c->bothBuried});
  ChainSolvationEnergy(&chain, false, false);
  unsigned both = 0, one = 0;
  for (const auto& [c, mark] : marks) {
    const int a = c->atomA->residue->buried, b = c->atomB->residue->buried;
    EXPECT_EQ(a, c->atomA->resSeq > 3 && c->atomA->resSeq < 38 ? 1 : 0) << c->atomA->resSeq;
    EXPECT_EQ(mark, a && b ? 1 : 0) << c->atomA->resSeq << " - " << c->atomB->resSeq;
    both += a && b;
    one += (a != 0) != (b != 0);
  }
  EXPECT_GT(both, 0u);
  EXPECT_GT(one, 0u);
}

TEST(ContactList, ChainAgainstItsCopyIsAllNative) {
  auto experiment = ReadExampleChain("1hpv_A.pdb");
  auto prediction = ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(experiment && prediction) << "cannot read examples/1hpv_A.pdb";
  unsigned matched = 0, total = 0;
  EXPECT_DOUBLE_EQ(NativeContactsOfChains(experiment.get(), prediction.get(), &matched, &total, 7.5,
                                          5, kFlagSideChainRef),
                   100.0);
  EXPECT_EQ(matched, total);
  EXPECT_EQ(total, CountContacts(experiment.get(), 7.5, 5));
}

}  // namespace
}  // namespace pelorvaine

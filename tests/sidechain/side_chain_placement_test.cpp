// Rotamer placement: PlaceRotamer on candidate records, PlaceRotamerOnResidue
// in a chain (backbone slots, a missing CB, the chain brought up to date
// afterwards), the aromatic templates prepared ahead, and the C-beta
// builder's placement slot.
#include "sidechain/side_chain_placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "pdb/completion.h"
#include "sidechain/residue_templates.h"
#include "sidechain/rotamer_library.h"
#include "tests/sidechain/geometry_fixtures.h"
#include "tests/sidechain/rotamer_fixtures.h"
#include "tests/sidechain/side_chain_state.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::CandidateResidue;
using testing::DihedralDegrees;
using testing::Distance;
using testing::NamedAtom;

constexpr ResidueType kGly = 0, kPhe = 4, kAla = 5, kLeu = 9, kSer = 15, kVal = 17;

// Record numbers of CompleteBbindLibrary: one per type, GLY and ALA left out.
unsigned RecordOf(ResidueType type) { return static_cast<unsigned>(type - (type > kAla ? 2 : 1)); }

// Every test starts and ends without libraries and with empty placement
// slots, whatever ran before.
class SideChainPlacement : public testing::SideChainState {};

void LoadBbind() {
  testing::TempDir dir;
  testing::WritePlain(dir.File("bbind"), testing::CompleteBbindLibrary());
  testing::CapturedOutput out(stdout);
  ASSERT_EQ(ReadBbindRotamerLibrary(dir.File("bbind").c_str(), 0.0), 1);
}

// A one-residue chain of the type's template.
struct TemplateChain {
  explicit TemplateChain(ResidueType type) : chain(ResidueTemplate(type)) {
    chain->AssignResidues(true, true);
    residue = chain->firstResidue;
  }
  std::unique_ptr<Chain> chain;
  Residue* residue;
};

TEST_F(SideChainPlacement, PlaceRotamerBuildsTheResiduesOwnType) {
  LoadBbind();
  TemplateChain alanine(kAla);
  sideChainPlacement.nAtom = alanine.residue->n;
  sideChainPlacement.caAtom = alanine.residue->ca;
  sideChainPlacement.cbAtom = NamedAtom(*alanine.residue, " CB ");
  CandidateResidue ser(kSer);
  ASSERT_EQ(PlaceRotamer(&ser.record, RecordOf(kSer), 0), 1);
  EXPECT_EQ(ser.record.rotamerNumber, static_cast<int32_t>(RecordOf(kSer)));
  EXPECT_EQ(sideChainPlacement.rotamer, BbindRotamer(RecordOf(kSer)));
  EXPECT_EQ(sideChainPlacement.residue, &ser.record);
  EXPECT_NEAR(DihedralDegrees(alanine.residue->n, alanine.residue->ca, sideChainPlacement.cbAtom,
                              NamedAtom(ser.record, " OG ")),
              60.0, 1e-4);
  EXPECT_EQ(alanine.chain->atomCount, 5u);  // no chain is touched

  // A record of another type drives the residue's own builder.
  CandidateResidue val(kVal);
  EXPECT_EQ(PlaceRotamer(&val.record, RecordOf(kLeu), 0), 1);
  EXPECT_NE(NamedAtom(val.record, " CG2"), nullptr);
  // No record: 0, number untouched; no builder: 0 after setting the number.
  CandidateResidue other(kSer);
  other.record.rotamerNumber = 42;
  EXPECT_EQ(PlaceRotamer(&other.record, BbindRotamerCount(), 0), 0);
  EXPECT_EQ(other.record.rotamerNumber, 42);
  EXPECT_EQ(sideChainPlacement.rotamer, nullptr);
  EXPECT_EQ(PlaceRotamer(&other.record, 0, 1), 0);  // no backbone-dependent library
  for (ResidueType type : {kGly, kAla}) {
    CandidateResidue none(type);
    EXPECT_EQ(PlaceRotamer(&none.record, 3, 0), 0);
    EXPECT_EQ(none.record.rotamerNumber, 3);
    EXPECT_EQ(none.record.firstAtom, nullptr);
  }
}

TEST_F(SideChainPlacement, OnResidueInAChainKeepsTheChainInStep) {
  LoadBbind();
  // SER: OG stays where it is in the list, " XX " is linked after it, and
  // the chain's count, last atom and caches follow: the residue records stay
  // assigned, the box of all atoms is computed again.
  TemplateChain serine(kSer);
  Atom* og = NamedAtom(*serine.residue, " OG ");
  double low[3], high[3];
  ASSERT_EQ(serine.chain->BoundingBox(low, high, 1, &kMaskCA), 1);
  ASSERT_NE(serine.chain->cacheFlags & kCacheBox, 0);
  ASSERT_EQ(PlaceRotamerOnResidue(serine.chain.get(), serine.residue, RecordOf(kSer), 0), 1);
  EXPECT_EQ(serine.chain->atomCount, 7u);
  EXPECT_STREQ(serine.chain->lastAtom->name, " XX ");
  EXPECT_EQ(serine.chain->lastAtom->prev, og);
  EXPECT_EQ(serine.chain->cacheFlags & (kCacheResidues | kCacheBackbone | kCacheBox),
            kCacheResidues | kCacheBackbone);
  EXPECT_EQ(serine.chain->lastResidue->lastAtom, serine.chain->lastAtom);
  EXPECT_NEAR(Distance(NamedAtom(*serine.residue, " CB "), og), 1.42, 1e-9);
  EXPECT_TRUE(serine.residue->rotamerBbdep == false);
  unsigned counted = 0;
  for (const Atom* a = serine.chain->firstAtom; a != nullptr; a = a->next) ++counted;
  EXPECT_EQ(counted, serine.chain->atomCount);
  ASSERT_EQ(serine.chain->AssignResidues(true, true), 1);
  EXPECT_EQ(serine.chain->ResidueCount(false), 1u);

  // ALA without CB: CB is built from N, CA and C, and the chain learns of it.
  TemplateChain alanine(kAla);
  alanine.chain->DeleteAtom(NamedAtom(*alanine.chain, " CB "));
  alanine.chain->AssignResidues(true, true);
  Residue* ala = alanine.chain->firstResidue;
  ala->n = ala->ca = ala->c = nullptr;  // the slots are filled by name
  ASSERT_EQ(PlaceRotamerOnResidue(alanine.chain.get(), ala, 0, 0), 1);
  const Atom* cb = NamedAtom(*alanine.chain, " CB ");
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(sideChainPlacement.cbAtom, cb);
  EXPECT_EQ(alanine.chain->atomCount, 5u);
  EXPECT_EQ(alanine.chain->lastAtom, cb);
  EXPECT_EQ(ala->sideChainRef, cb);  // the records stay valid with the new CB
  double length = 0.0, alpha = 0.0, beta = 0.0;
  CBetaBondGeometry(kAla, &length, &alpha, &beta);
  EXPECT_NEAR(Distance(ala->ca, cb), length, 1e-9);

  // GLY: nothing done. No C: 0 although CB is there. A record of another
  // type: 0 (the rotamer slot still names it).
  TemplateChain glycine(kGly);
  EXPECT_EQ(PlaceRotamerOnResidue(glycine.chain.get(), glycine.residue, 0, 0), 1);
  EXPECT_EQ(glycine.chain->atomCount, 4u);
  EXPECT_NE(glycine.chain->cacheFlags & kCacheResidues, 0);  // nothing changed
  TemplateChain noCarbon(kSer);
  noCarbon.chain->DeleteAtom(NamedAtom(*noCarbon.chain, " C  "));
  noCarbon.chain->AssignResidues(true, true);
  noCarbon.residue = noCarbon.chain->firstResidue;
  EXPECT_EQ(PlaceRotamerOnResidue(noCarbon.chain.get(), noCarbon.residue, RecordOf(kSer), 0), 0);
  TemplateChain wrong(kSer);
  EXPECT_EQ(PlaceRotamerOnResidue(wrong.chain.get(), wrong.residue, RecordOf(kLeu), 0), 0);
  EXPECT_EQ(sideChainPlacement.rotamer, BbindRotamer(RecordOf(kLeu)));
  EXPECT_EQ(PlaceRotamerOnResidue(wrong.chain.get(), wrong.residue, 999, 0), 0);
}

// A residue with a residue after it: the atoms added to it are linked both
// ways, so the chain walks the same atoms backwards as forwards.
TEST_F(SideChainPlacement, AtomsAddedToAMiddleResidueAreLinkedBothWays) {
  LoadBbind();
  std::unique_ptr<Chain> serine(ResidueTemplate(kSer));
  std::unique_ptr<Chain> alanine(ResidueTemplate(kAla));
  Chain chain;
  for (const Atom* a = serine->firstAtom; a != nullptr; a = a->next) {
    if (std::string(a->name) == " OG ") continue;
    chain.AppendAtom(new Atom(a->coord, a->name, "SER", 1, ' '));
  }
  for (const Atom* a = alanine->firstAtom; a != nullptr; a = a->next) {
    const double moved[3] = {a->coord[0] + 10.0, a->coord[1], a->coord[2]};
    chain.AppendAtom(new Atom(moved, a->name, "ALA", 2, ' '));
  }
  ASSERT_EQ(chain.AssignResidues(true, true), 1);
  ASSERT_EQ(PlaceRotamerOnResidue(&chain, chain.firstResidue, RecordOf(kSer), 0), 1);
  EXPECT_EQ(chain.atomCount, 12u);  // OG and " XX " added
  std::vector<const Atom*> forward, backward;
  for (const Atom* a = chain.firstAtom; a != nullptr; a = a->next) forward.push_back(a);
  for (const Atom* a = chain.lastAtom; a != nullptr; a = a->prev) {
    backward.insert(backward.begin(), a);
  }
  EXPECT_EQ(forward, backward);
  ASSERT_EQ(forward.size(), 12u);
  EXPECT_STREQ(forward[5]->name, " OG ");
  EXPECT_STREQ(forward[6]->name, " XX ");
  EXPECT_EQ(chain.firstResidue->lastAtom, forward[6]);
}

TEST_F(SideChainPlacement, AromaticTemplatesPreparedAheadNeedTheLibrary) {
  sideChainPlacement.rotamer = BbindRotamer(0);
  PrepareAromaticTemplates();  // no backbone-dependent library: nothing
  EXPECT_EQ(sideChainPlacement.rotamer, nullptr);
  testing::TempDir dir;
  testing::WritePlain(dir.File("dep"), testing::BbdepLine("PHE", 0, 0, 3, 1, 1.0, -65.0, 90.0));
  {
    testing::CapturedOutput err(stderr);
    testing::CapturedOutput out(stdout);
    ReadBbdepRotamerLibrary(dir.File("dep").c_str(), 1.0, nullptr);
  }
  PrepareAromaticTemplates();
  EXPECT_EQ(sideChainPlacement.rotamer, BbdepRotamer(0));
  // A placement afterwards builds from the prepared ring.
  TemplateChain alanine(kAla);
  sideChainPlacement.nAtom = alanine.residue->n;
  sideChainPlacement.caAtom = alanine.residue->ca;
  sideChainPlacement.cbAtom = NamedAtom(*alanine.residue, " CB ");
  CandidateResidue phe(kPhe);
  ASSERT_EQ(PlaceRotamer(&phe.record, 0, 1), 1);
  EXPECT_TRUE(phe.record.rotamerBbdep);
  EXPECT_NEAR(DihedralDegrees(alanine.residue->ca, sideChainPlacement.cbAtom,
                              NamedAtom(phe.record, " CG "), NamedAtom(phe.record, " CD1")),
              90.0, 1e-4);
  EXPECT_EQ(phe.AtomCount(), 7);
}

TEST_F(SideChainPlacement, BuildCBetaLeavesItsAtomInThePlacementSlot) {
  TemplateChain serine(kSer);
  Residue* r = serine.residue;
  Atom* built = BuildCBeta(serine.chain.get(), r->n, r->ca, r->c, false);
  EXPECT_EQ(sideChainPlacement.cbAtom, built);
  EXPECT_EQ(AddMissingCBetas(serine.chain.get()), 0u);
}

}  // namespace
}  // namespace pelorvaine

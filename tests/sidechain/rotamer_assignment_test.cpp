// Rotamer assignment: the chi bin rules as a table, measured chis and the
// library search on template residues set to known chis, the chain-level
// assignment with its torsion defaults, and the chain rotamer energy read
// from the library that numbered each residue.
#include "sidechain/rotamer_assignment.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdb/chain.h"
#include "pdb/pdb_writer.h"
#include "sidechain/clash_energy.h"
#include "sidechain/residue_templates.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_builders.h"
#include "sidechain/side_chain_placement.h"
#include "tests/pdb/real_chain_fixture.h"
#include "tests/sidechain/geometry_fixtures.h"
#include "tests/sidechain/rotamer_fixtures.h"
#include "tests/sidechain/side_chain_state.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

using testing::BbindLine;
using testing::NamedAtom;

constexpr double kDeg = 0.017453292519943295;
constexpr ResidueType kGly = 0, kCys = 1, kAsp = 2, kGlu = 3, kPhe = 4, kAla = 5, kIle = 7,
                      kLys = 8, kAsn = 11, kPro = 12, kGln = 13, kArg = 14, kSer = 15, kVal = 17,
                      kTrp = 18;

// Every test starts and ends without libraries, whatever ran before.
class RotamerAssignment : public testing::SideChainState {};

TEST_F(RotamerAssignment, ChiBinRules) {
  struct Case {
    ResidueType type;
    double degrees;
    int chi;
    int16_t earlier;
    int bin;
  };
  const Case cases[] = {
      // three-fold
      {kSer, 60, 1, 0, 1},
      {kSer, -60, 1, 0, 3},
      {kSer, 180, 1, 0, 2},
      {kSer, -150, 1, 0, 2},
      {kSer, -120, 1, 0, 3},
      {kSer, 0, 1, 0, 1},
      {kSer, 120, 1, 0, 2},
      {kCys, -121, 1, 0, 2},
      // carboxyl (ASP chi2, GLU chi3)
      {kAsp, 0, 2, 0, 2},
      {kAsp, -120, 2, 0, 1},
      {kAsp, 60, 2, 0, 1},
      {kAsp, 120, 2, 0, 3},
      {kAsp, -60, 2, 0, 3},
      {kAsp, 150, 2, 0, 2},
      {kAsp, -150, 2, 0, 1},
      {kAsp, -151, 2, 0, 2},
      {kGlu, 0, 3, 0, 2},
      {kGlu, 100, 2, 0, 1},
      // ring and indole
      {kPhe, 90, 2, 0, 1},
      {kPhe, 0, 2, 0, 2},
      {kPhe, -90, 2, 0, 1},
      {kPhe, 170, 2, 0, 2},
      {kPhe, -140, 2, 0, 2},
      {kPhe, 45, 2, 0, 1},
      {kTrp, -90, 2, 0, 1},
      {kTrp, 0, 2, 0, 2},
      {kTrp, 60, 2, 0, 3},
      // proline
      {kPro, 30, 1, 0, 1},
      {kPro, -30, 1, 0, 2},
      {kPro, 120, 1, 0, 0},
      {kPro, -100, 1, 0, 0},
      {kPro, 77, 2, 0, 1},
      // ASN chi2 by r1
      {kAsn, 170, 2, 1, 6},
      {kAsn, -150, 2, 1, 1},
      {kAsn, -100, 2, 1, 1},
      {kAsn, 0, 2, 1, 3},
      {kAsn, -100, 2, 2, 1},
      {kAsn, 90, 2, 2, 6},
      {kAsn, -10, 2, 2, 3},
      {kAsn, -100, 2, 3, 2},
      {kAsn, 15, 2, 3, 4},
      {kAsn, 130, 2, 0, 6},
      // GLN chi3 by r2
      {kGln, 140, 3, 2, 1},
      {kGln, 0, 3, 2, 3},
      {kGln, -140, 3, 2, 1},
      {kGln, -100, 3, 1, 1},
      {kGln, 100, 3, 1, 4},
      {kGln, -45, 3, 3, 2},
      {kGln, 100, 2, 2, 1},
      // chis the type does not have; ARG and LYS bin any chi number
      {kVal, 60, 2, 0, 0},
      {kIle, 60, 3, 0, 0},
      {kSer, 60, 0, 0, 0},
      {kLys, 60, 5, 0, 1},
      {kArg, -60, 7, 0, 3},
      {kGly, 60, 1, 0, 0},
      {kAla, 60, 1, 0, 0},
      {20, 60, 1, 0, 0},
      {-1, 60, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RotamerBinOfChi(c.type, c.degrees * kDeg, c.chi, c.earlier), c.bin)
        << "type " << c.type << " chi" << c.chi << " " << c.degrees << " after " << c.earlier;
  }
}

void LoadBbind(const std::string& text) {
  testing::TempDir dir;
  testing::WritePlain(dir.File("bbind"), text);
  testing::CapturedOutput out(stdout);
  testing::CapturedOutput err(stderr);
  ReadBbindRotamerLibrary(dir.File("bbind").c_str(), 0.0);
}

// A template residue whose side chain is rebuilt at the given chis.
struct SetResidue {
  SetResidue(ResidueType type, double chi1, double chi2 = 0.0, double chi3 = 0.0,
             double chi4 = 0.0)
      : chain(ResidueTemplate(type)) {
    chain->AssignResidues(true, true);
    residue = chain->firstResidue;
    RotamerRecord record{};
    record.chi1 = chi1 * kDeg;
    record.chi2 = chi2 * kDeg;
    record.chi3 = chi3 * kDeg;
    record.chi4 = chi4 * kDeg;
    sideChainPlacement = SideChainPlacement{
        &record, residue, residue->n, residue->ca, NamedAtom(*residue, " CB "), nullptr};
    BuilderOfType(type)();
    chain->RecountAtoms();
    residue->n = residue->ca = nullptr;  // found again by flags
    residue->phi = residue->psi = 0.0;
  }
  std::unique_ptr<Chain> chain;
  Residue* residue;
};

TEST_F(RotamerAssignment, MeasuredChisFindTheRecordWithTheSameBins) {
  LoadBbind(BbindLine("SER", 2, 0, 0, 0, 30.0) + BbindLine("SER", 1, 0, 0, 0, 60.0) +
            BbindLine("PRO", 1, 1, 0, 0, 50.0) + BbindLine("PRO", 2, 1, 0, 0, 50.0) +
            BbindLine("ASN", 1, 6, 0, 0, 50.0));
  SetResidue ser(kSer, 60.0);
  EXPECT_EQ(AssignResidueRotamer(ser.residue, false, true), 2);
  EXPECT_EQ(ser.residue->rotamerNumber, 1);
  EXPECT_FALSE(ser.residue->rotamerBbdep);
  EXPECT_NEAR(ser.residue->chi1, 60.0 * kDeg, 1e-9);
  EXPECT_EQ(ser.residue->chi2, 0.0);
  EXPECT_EQ(ser.residue->chi4, 0.0);
  EXPECT_EQ(sideChainPlacement.residue, ser.residue);
  EXPECT_EQ(sideChainPlacement.rotamer, BbindRotamer(1));
  EXPECT_EQ(sideChainPlacement.cbAtom, NamedAtom(*ser.residue, " CB "));
  EXPECT_NE(ser.residue->n, nullptr);

  SetResidue minus(kSer, -60.0);  // bin 3: not in the library
  EXPECT_EQ(AssignResidueRotamer(minus.residue, false, true), 1);
  EXPECT_EQ(minus.residue->rotamerNumber, -1);
  minus.residue->rotamerNumber = 5;
  EXPECT_EQ(AssignResidueRotamer(minus.residue, false, false), 1);  // measured only
  EXPECT_EQ(minus.residue->rotamerNumber, 5);
  EXPECT_NEAR(minus.residue->chi1, -60.0 * kDeg, 1e-9);

  SetResidue pro(kPro, 30.0, -35.0);
  EXPECT_EQ(AssignResidueRotamer(pro.residue, false, true), 2);
  EXPECT_EQ(pro.residue->rotamerNumber, 2);
  EXPECT_NEAR(pro.residue->chi2, -35.0 * kDeg, 1e-9);  // measured, not binned
  SetResidue flat(kPro, 120.0, -35.0);
  EXPECT_EQ(AssignResidueRotamer(flat.residue, false, true), 1);
  EXPECT_EQ(flat.residue->rotamerNumber, -1);

  SetResidue asn(kAsn, 60.0, 170.0);
  EXPECT_EQ(AssignResidueRotamer(asn.residue, false, true), 2);
  EXPECT_EQ(asn.residue->rotamerNumber, 4);

  // No CB: 0; GLY and ALA: 1 with no number; type 20 and up: 0.
  SetResidue noCB(kSer, 60.0);
  noCB.chain->DeleteAtom(NamedAtom(*noCB.residue, " CB "));
  noCB.chain->AssignResidues(true, true);
  EXPECT_EQ(AssignResidueRotamer(noCB.chain->firstResidue, false, true), 0);
  for (ResidueType type : {kGly, kAla}) {
    std::unique_ptr<Chain> chain(ResidueTemplate(type));
    chain->AssignResidues(true, true);
    EXPECT_EQ(AssignResidueRotamer(chain->firstResidue, false, true), 1);
    EXPECT_EQ(chain->firstResidue->rotamerNumber, -1);
  }
  SetResidue odd(kSer, 60.0);
  odd.residue->residueType = 23;
  EXPECT_EQ(AssignResidueRotamer(odd.residue, false, true), 0);
  // An empty library range gives 1.
  SetResidue lys(kLys, 60.0);
  EXPECT_EQ(AssignResidueRotamer(lys.residue, false, true), 1);
  EXPECT_EQ(AssignResidueRotamer(lys.residue, true, true), 1);
}

// Every bin counts: LYS at chis 60, 60, 60, 180 has bins 1, 1, 1, 2 and
// finds the second record, not the first that differs only in r4; GLN at
// 60, 180, -100 has r2 = 2, so its chi3 takes the rule for r2 = 2 (bin 2;
// the other rule would give 1).
TEST_F(RotamerAssignment, EveryBinOfTheRecordIsMatched) {
  LoadBbind(BbindLine("LYS", 1, 1, 1, 1, 50.0) + BbindLine("LYS", 1, 1, 1, 2, 30.0) +
            BbindLine("GLN", 1, 2, 1, 0, 50.0) + BbindLine("GLN", 1, 2, 2, 0, 30.0));
  SetResidue lys(kLys, 60.0, 60.0, 60.0, 180.0);
  EXPECT_EQ(AssignResidueRotamer(lys.residue, false, true), 2);
  EXPECT_EQ(lys.residue->rotamerNumber, 1);
  SetResidue gln(kGln, 60.0, 180.0, -100.0);
  EXPECT_EQ(AssignResidueRotamer(gln.residue, false, true), 2);
  EXPECT_EQ(gln.residue->rotamerNumber, 3);
}

TEST_F(RotamerAssignment, ChainEnergyWithoutResiduesOrNumbers) {
  std::unique_ptr<Chain> chain(SerineTemplate());
  EXPECT_EQ(ChainRotamerEnergy(chain.get()), 0.0);
  ASSERT_TRUE(chain->stats);
  EXPECT_EQ(chain->stats->RE, 0.0);
  EXPECT_EQ(AssignChainRotamers(chain.get(), true), 0u);  // no library: nothing matches
  EXPECT_EQ(chain->firstResidue->rotamerNumber, -1);
  chain->firstResidue->rotamerEnergy = 2.5;
  EXPECT_EQ(ChainRotamerEnergy(chain.get()), 0.0);
  EXPECT_EQ(chain->firstResidue->rotamerEnergy, 2.5);  // -1 gives no record
  // The writer prints the -1 of a residue without a rotamer.
  std::ostringstream text;
  text << *chain->firstResidue;
  EXPECT_NE(text.str().find("REMARK  99  Rotamer  : -1\n"), std::string::npos);
}

TEST_F(RotamerAssignment, ChainRotamersAndEnergyFromTheLibraryThatNumberedThem) {
  std::unique_ptr<Chain> chain = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  ASSERT_NO_FATAL_FAILURE(testing::LoadBundledLibraries());
  const unsigned matched = AssignChainRotamers(chain.get(), true);
  const Residue* first = chain->firstResidue;
  const Residue* last = chain->lastResidue;
  EXPECT_EQ(first->phi, -1.0471975511965976);  // undefined phi taken as -60
  EXPECT_EQ(last->psi, 1.0471975511965976);    // undefined psi taken as +60
  unsigned numbered = 0;
  double expected = 0.0;
  for (const Residue* r = first; r != nullptr; r = r->next) {
    if (r->rotamerNumber == -1) continue;
    ++numbered;
    const RotamerRecord* record = BbdepRotamer(static_cast<unsigned>(r->rotamerNumber));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, r->residueType);
    // The record lies in the cell of the residue's phi and psi.
    EXPECT_EQ(AngleCell(record->phi), AngleCell(r->phi));
    EXPECT_EQ(AngleCell(record->psi), AngleCell(r->psi));
    expected += record->probabilityEnergy;
  }
  EXPECT_EQ(numbered, matched);
  EXPECT_GT(matched, 60u);
  const double sum = ChainRotamerEnergy(chain.get());
  EXPECT_NEAR(sum, expected, 1e-9);
  EXPECT_EQ(chain->stats->RE, sum);
  // The terminal residues (PRO 1 and PHE 99 are both numbered) take their
  // energy from the backbone-dependent record too.
  ASSERT_NE(first->rotamerNumber, -1);
  ASSERT_NE(last->rotamerNumber, -1);
  EXPECT_EQ(first->rotamerEnergy,
            BbdepRotamer(static_cast<unsigned>(first->rotamerNumber))->probabilityEnergy);
  EXPECT_EQ(last->rotamerEnergy,
            BbdepRotamer(static_cast<unsigned>(last->rotamerNumber))->probabilityEnergy);
}

std::vector<int32_t> RotamerNumbers(const Chain& chain) {
  std::vector<int32_t> numbers;
  for (const Residue* r = chain.firstResidue; r != nullptr; r = r->next) {
    numbers.push_back(r->rotamerNumber);
  }
  return numbers;
}

// A rotamer built in place into a residue of the chain leaves the chain's
// residues assigned: the chain energy follows the residue's new rotamer
// number, by the difference of the two records' -ln(1 + p), and is back
// where it was with the residue's own rotamer.
TEST_F(RotamerAssignment, ChainEnergyFollowsARotamerPlacedOnAResidue) {
  std::unique_ptr<Chain> chain = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  ASSERT_NO_FATAL_FAILURE(testing::LoadBundledLibraries());
  AssignChainRotamers(chain.get(), true);
  const std::vector<int32_t> assigned = RotamerNumbers(*chain);
  const double before = ChainRotamerEnergy(chain.get());
  ASSERT_LT(before, -1.0);
  constexpr ResidueType kLeu = 9;
  for (ResidueType type : {kSer, kLeu, kPhe}) {
    Residue* r = chain->firstResidue;
    while (r != nullptr && (r->residueType != type || r->rotamerNumber < 0)) r = r->next;
    ASSERT_NE(r, nullptr) << "no numbered residue of type " << type;
    SCOPED_TRACE("residue " + std::to_string(r->firstAtom->resSeq));
    const auto own = static_cast<unsigned>(r->rotamerNumber);
    const unsigned first = BbdepFirstRotamer(type, r->phi, r->psi);
    const unsigned other = own == first ? first + 1 : first;
    ASSERT_LE(other, BbdepLastRotamer(type, r->phi, r->psi));
    const double pOwn = BbdepRotamer(own)->probability;
    const double pOther = BbdepRotamer(other)->probability;

    ASSERT_EQ(PlaceRotamerOnResidue(chain.get(), r, own, 1), 1);
    EXPECT_NE(chain->cacheFlags & kCacheResidues, 0);
    EXPECT_NEAR(ChainRotamerEnergy(chain.get()), before, 1e-9);
    ASSERT_EQ(PlaceRotamerOnResidue(chain.get(), r, other, 1), 1);
    EXPECT_NEAR(ChainRotamerEnergy(chain.get()), before + std::log1p(pOwn) - std::log1p(pOther),
                1e-9);
    ASSERT_EQ(PlaceRotamerOnResidue(chain.get(), r, own, 1), 1);
    EXPECT_NEAR(ChainRotamerEnergy(chain.get()), before, 1e-9);
  }
  // Each rebuilt side chain lies in its own rotamer's bins: the assignment
  // made afresh finds the numbers it found before.
  AssignChainRotamers(chain.get(), true);
  EXPECT_EQ(RotamerNumbers(*chain), assigned);
}

// The chain's rotamer energy worked out here from the probabilities of the
// records its residues are numbered with: the sum of -ln(1 + p).
double EnergyFromProbabilities(const Chain& chain) {
  double sum = 0.0;
  for (const Residue* r = chain.firstResidue; r != nullptr; r = r->next) {
    const RotamerRecord* record = BbdepRotamer(static_cast<unsigned>(r->rotamerNumber));
    if (r->rotamerNumber >= 0 && record != nullptr) sum -= std::log1p(record->probability);
  }
  return sum;
}

// Clash energy of every side chain with the atoms around it (the direct
// chain neighbours left out, as the packer scores it with this library):
// each side chain beyond CB copied into a record of its own and scored.
double SideChainClashes(Chain& chain) {
  double sum = 0.0;
  for (Residue* r = chain.firstResidue; r != nullptr; r = r->next) {
    if (BuilderOfType(r->residueType) == nullptr) continue;
    testing::CandidateResidue copy(r->residueType);
    for (const Atom* a = r->firstAtom; a != nullptr; a = a->next) {
      if ((a->flags & kFlagBackboneGroup) == 0) {
        Atom* atom = new Atom(*a);
        atom->next = nullptr;
        atom->prev = copy.record.lastAtom;
        if (copy.record.lastAtom != nullptr) copy.record.lastAtom->next = atom;
        if (copy.record.firstAtom == nullptr) copy.record.firstAtom = atom;
        copy.record.lastAtom = atom;
      }
      if (a == r->lastAtom) break;
    }
    Residue* before = r->prev != nullptr ? r->prev->prev : nullptr;
    Residue* after = r->next != nullptr ? r->next->next : nullptr;
    sum += RotamerClashEnergy(FLT_MAX, before, after, r, &copy.record);
  }
  return sum;
}

// The native chain against a copy of it whose side chains are rebuilt in
// the least likely rotamer of their cells: the native one has the lower
// rotamer energy (each -ln(1 + p) worked out here) and the fewer clashes.
TEST_F(RotamerAssignment, TheNativeChainScoresBelowItsLeastLikelyRotamers) {
  ASSERT_NO_FATAL_FAILURE(testing::LoadBundledLibraries());
  std::unique_ptr<Chain> native = testing::ReadExampleChain("1hpv_A.pdb");
  std::unique_ptr<Chain> perturbed = testing::ReadExampleChain("1hpv_A.pdb");
  ASSERT_TRUE(native && perturbed) << "cannot read examples/1hpv_A.pdb";
  AssignChainRotamers(native.get(), true);
  AssignChainRotamers(perturbed.get(), true);
  unsigned changed = 0;
  for (Residue* r = perturbed->firstResidue; r != nullptr; r = r->next) {
    if (r->rotamerNumber < 0 || BuilderOfType(r->residueType) == nullptr) continue;
    const unsigned last = BbdepLastRotamer(r->residueType, r->phi, r->psi);
    if (last == static_cast<unsigned>(r->rotamerNumber)) continue;
    ASSERT_EQ(PlaceRotamerOnResidue(perturbed.get(), r, last, 1), 1);
    ++changed;
  }
  ASSERT_GT(changed, 40u);
  const double nativeEnergy = ChainRotamerEnergy(native.get());
  const double perturbedEnergy = ChainRotamerEnergy(perturbed.get());
  EXPECT_NEAR(nativeEnergy, EnergyFromProbabilities(*native), 1e-9);
  EXPECT_NEAR(perturbedEnergy, EnergyFromProbabilities(*perturbed), 1e-9);
  EXPECT_LT(nativeEnergy, perturbedEnergy - 5.0);
  const double nativeClashes = SideChainClashes(*native);
  const double perturbedClashes = SideChainClashes(*perturbed);
  EXPECT_LT(nativeClashes, perturbedClashes - 50.0);
}

}  // namespace
}  // namespace pelorvaine

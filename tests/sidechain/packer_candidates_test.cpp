// Candidate sources: which library serves a residue, its record range, and
// where its environment starts (one residue further out with the
// backbone-dependent library), on the bundled 1hpv_A.
#include "sidechain/packer_candidates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdb/chain.h"
#include "sidechain/packer.h"
#include "sidechain/rotamer_library.h"
#include "sidechain/side_chain_placement.h"
#include "tests/sidechain/side_chain_state.h"
#include "tests/support/captured_output.h"
#include "tests/test_support.h"

namespace pelorvaine {
namespace {

class PackerCandidates : public testing::SideChainState {};

TEST_F(PackerCandidates, LibraryRangeAndEnvironmentOfAResidue) {
  auto chain = testing::ReadAtomRecords(testing::ExampleFile("1hpv_A.pdb"));
  ASSERT_TRUE(chain) << "cannot read examples/1hpv_A.pdb";
  ASSERT_NO_FATAL_FAILURE(testing::LoadBundledLibraries());
  ASSERT_EQ(InitialisePacker(chain.get(), 1), 1);
  Residue* R = chain->GetResidue(10);
  const ResidueType type = R->residueType;
  ASSERT_TRUE(PackableType(type));
  struct Case {
    const char* name;
    double phi;  // radians; 999.9 undefined
    bool bbdep;
  };
  const double phi = R->phi;
  for (const Case& c : {Case{"defined torsions", phi, true}, Case{"undefined phi", 999.9, false}}) {
    SCOPED_TRACE(c.name);
    R->phi = c.phi;
    CandidateSource source;
    ASSERT_TRUE(PrepareCandidateSource(R, &source));
    EXPECT_EQ(source.bbdep, c.bbdep);
    EXPECT_EQ(sideChainPlacement.nAtom, R->n);
    EXPECT_EQ(sideChainPlacement.caAtom, R->ca);
    EXPECT_STREQ(sideChainPlacement.cbAtom->name, " CB ");
    const unsigned first =
        c.bbdep ? BbdepFirstRotamer(type, R->phi, R->psi) : BbindFirstRotamer(type);
    const unsigned last = c.bbdep ? BbdepLastRotamer(type, R->phi, R->psi) : BbindLastRotamer(type);
    EXPECT_EQ(source.first, first);
    EXPECT_EQ(source.count, last - first + 1);
    // The backbone-dependent library already holds the direct neighbours'
    // effect: the environment starts two residues out.
    EXPECT_EQ(source.before, c.bbdep ? R->prev->prev : R->prev);
    EXPECT_EQ(source.after, c.bbdep ? R->next->next : R->next);
  }
  // At the ends of the chain the environment is cut short.
  Residue* second = chain->GetResidue(1);
  CandidateSource source;
  ASSERT_TRUE(PrepareCandidateSource(second, &source));
  EXPECT_TRUE(source.bbdep);
  EXPECT_EQ(source.before, nullptr);
  EXPECT_EQ(source.after, second->next->next);
}

}  // namespace
}  // namespace pelorvaine

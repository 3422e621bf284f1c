// AlignmentAlgorithm::buildBackboneModel: a backbone model of the query made
// from the template residues that the last alignment paired with it.
#include <cstdint>
#include <string>
#include <vector>

#include "dynamic/alignment_algorithm.h"
#include "pdbrecord/pdb_chain.h"
#include "support/diagnostics.h"

namespace pelorvaine {

namespace {

bool IsBackboneAtom(const std::string& name) {
  return name == " N  " || name == " CA " || name == " C  " || name == " O  ";
}

// N, CA, C and O of the template residue in its own atom order; a residue
// that has none of them becomes a placeholder of the template chain.
PdbResidue BackboneOf(const PdbResidue& templateResidue, char chainID) {
  PdbResidue residue;
  for (unsigned long j = 0; j < templateResidue.noOfPdbAtoms(); ++j) {
    const PdbAtom& atom = *templateResidue.pdbAtom(j);
    if (IsBackboneAtom(atom.name())) residue.addPdbAtom(atom);
  }
  if (residue.noOfPdbAtoms() == 0) {
    residue.setChainID(chainID);
    residue.setICode('X');
  }
  return residue;
}

}  // namespace

int AlignmentAlgorithm::buildBackboneModel(const PdbChain& templatePdbChain,
                                           PdbChain& queryPdbChain) const {
  const unsigned long templateLength = traceBackMatrix_.xSize() - 1;
  if (templatePdbChain.noOfPdbResidues() != templateLength) {
    DiagnosticStream() << "Error: templatePdbChain.noOfPdbResidues() == "
                       << templatePdbChain.noOfPdbResidues()
                       << ", and (traceBackMatrix_.xSize() - 1) == " << templateLength
                       << " do not match" << std::endl;
    return 0;
  }
  // Every query position starts as a placeholder and the walk puts the
  // aligned residues in; the model is made whole before the output chain is
  // cleared, so the template may be the output chain itself.
  PdbResidue placeholder;
  placeholder.setChainID(templatePdbChain.chainID());
  placeholder.setICode('X');
  const unsigned long queryLength = traceBackMatrix_.exists() ? traceBackMatrix_.ySize() - 1 : 0;
  std::vector<PdbResidue> model(queryLength, placeholder);
  if (traceBackMatrix_.exists()) {
    walkBack([&](ALIGNED code, unsigned long x, unsigned long y) {
      if (code != ALIGNED_PAIR) return;
      model[y - 1] = BackboneOf(*templatePdbChain.pdbResidue(x - 1), templatePdbChain.chainID());
    });
  }
  for (unsigned long position = 1; position <= queryLength; ++position) {
    model[position - 1].setEquivalence(static_cast<std::int32_t>(position));
  }
  queryPdbChain.clear();
  for (const PdbResidue& residue : model) queryPdbChain.addPdbResidue(residue);
  return 1;
}

}  // namespace pelorvaine

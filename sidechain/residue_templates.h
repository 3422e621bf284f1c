// Ideal residue templates: one-residue chains of the twenty amino acids at
// fixed coordinates, built by type or all at once.
#ifndef PELORVAINE_SIDECHAIN_RESIDUE_TEMPLATES_H
#define PELORVAINE_SIDECHAIN_RESIDUE_TEMPLATES_H

#include "pdb/names.h"

namespace pelorvaine {

class Chain;

// Each returns a new chain (owned by the caller) of plain pool atoms named
// N, CA, C, O, CB (not for GLY) and the side chain, residue number 1; no
// residue records are built.
Chain* GlycineTemplate();
Chain* CysteineTemplate();
Chain* AspartateTemplate();
Chain* GlutamateTemplate();
Chain* PhenylalanineTemplate();
Chain* AlanineTemplate();
Chain* HistidineTemplate();
Chain* IsoleucineTemplate();
Chain* LysineTemplate();
Chain* LeucineTemplate();
Chain* MethionineTemplate();
Chain* AsparagineTemplate();
Chain* ProlineTemplate();
Chain* GlutamineTemplate();
Chain* ArginineTemplate();
Chain* SerineTemplate();
Chain* ThreonineTemplate();
Chain* ValineTemplate();
Chain* TryptophanTemplate();
Chain* TyrosineTemplate();

// The template of type 0..19; any other value gives the ALA template.
Chain* ResidueTemplate(ResidueType type);

// A new array (new[]) of 20 new templates in ResidueType order, stored in
// *table; the caller owns the array and the chains.
void BuildResidueTemplateTable(Chain*** table);

}  // namespace pelorvaine

#endif

// Radius-of-gyration helpers beside Chain::Check: the expected radius, the
// process-wide restraint limit, the radius of a chain's C-alpha atoms, and
// the measures of a backbone record set.
// (Chain::Check, Chain::RemoveResidue and the chain's own radius of gyration
// are members of Chain, declared in pdb/chain.h.)
#ifndef PELORVAINE_PDB_CHAIN_CHECK_H
#define PELORVAINE_PDB_CHAIN_CHECK_H

namespace pelorvaine {

struct BackboneRecordSet;

// 3.08 * n^0.3333 + 2.0.
double ExpectedRadiusOfGyration(unsigned n);

// Limit of the radius-of-gyration restraint that check bit 0x4000 enforces;
// 0.0 at start. Only a value above 0.0 is stored.
void SetRadiusOfGyrationLimit(double value);
// Back to the start-up limit 0.0; for tests that set one in one process.
void ResetRadiusOfGyrationLimit();

class Chain;

// Radius of gyration of the chain's C-alpha atoms (kMaskCA), whatever else
// was read: the atoms a C-alpha RMSD compares. 0.0 without any; stores
// nothing.
double CalphaRadiusOfGyration(const Chain& chain);

// Radius of gyration of the N, CA, C and O positions of every record and the
// CB of every non-glycine record; 0.0 without positions.
double BackboneRadiusOfGyration(const BackboneRecordSet& records);
// e = R - offset (absolute) or R - (3.08 * n^0.3333 + offset), n the number
// of records; e * e when e > 0, else 0.0. Stores nothing.
double BackboneRadiusOfGyrationRestraint(const BackboneRecordSet& records, double offset,
                                         bool absolute);

}  // namespace pelorvaine

#endif

// Residue probability profiles: per chain position a distribution over the
// 20 residue types, read from "SIZE :" / "PROB :" files, cleaned of the
// least probable types and served by position from two slots.
#ifndef PELORVAINE_ENERGY_RESIDUE_PROFILE_H
#define PELORVAINE_ENERGY_RESIDUE_PROFILE_H

namespace pelorvaine {

// One (probability, residue type) pair of a row being cleaned.
struct ProbabilityEntry {
  double value;
  int type;
};

// 1 when a's probability exceeds b's by more than 1e-6, -1 when it is
// smaller by more than 1e-6, else 0.
int probabilitiesByValueAscending(const ProbabilityEntry* a, const ProbabilityEntry* b);

// Reads a profile into slot 0 (slot 0) or slot 1 (any other value). Each
// row is normalised; then its smallest entries are removed while their sum
// stays at or below cutOff and the rest is scaled back to a sum of 1; rows
// that the cut-off would empty are dropped. 1, or 0 on failure: an
// unopenable file leaves the slot as it was, any later failure leaves it
// empty. A size that does not fit the file is refused like a malformed
// one, and a file without a size record, or without a valid record for
// every position of its size, fails.
int ReadResidueProbabilityFile(const char* path, double cutOff, int slot);

// Row of position i (20 values in residue-type order) in slot 0, or null
// when i is beyond the profile or its row was dropped.
const double* ResidueProbabilities(unsigned i);
// Number of positions of slot 0 (0 when empty).
unsigned ResidueProbabilityCount();
// The same for slot 1.
const double* SecondResidueProbabilities(unsigned i);
unsigned SecondResidueProbabilityCount();

// Empties both slots, as at start-up; for tests that read profiles in one
// process.
void ResetResidueProfiles();

}  // namespace pelorvaine

#endif

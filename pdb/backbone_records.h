// Backbone records: N, CA, C, O and CB positions per residue, as the
// backbone-based code holds them.
#ifndef PELORVAINE_PDB_BACKBONE_RECORDS_H
#define PELORVAINE_PDB_BACKBONE_RECORDS_H

#include <cstdint>

#include "pdb/names.h"

namespace pelorvaine {

// Bits of BackboneRecord::present.
constexpr uint16_t kBackboneHasN = 0x1;
constexpr uint16_t kBackboneHasCA = 0x2;
constexpr uint16_t kBackboneHasC = 0x4;
constexpr uint16_t kBackboneHasO = 0x8;
constexpr uint16_t kBackboneHasCB = 0x10;

struct BackboneRecord {
  ResidueType residueType = kUnknownResidueType;
  double nPos[3] = {};
  double caPos[3] = {};
  double cPos[3] = {};
  double oPos[3] = {};
  double cbPos[3] = {};
  uint16_t present = 0;  // which positions are valid
};

// A run of records for consecutive residue numbers; the records belong to
// whoever filled the set.
struct BackboneRecordSet {
  uint16_t count = 0;
  uint16_t firstResidueNumber = 0;
  const BackboneRecord* records = nullptr;
};

}  // namespace pelorvaine

#endif

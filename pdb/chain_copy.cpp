// The chain copy and the chain of a backbone record set.
#include "pdb/backbone_records.h"
#include "pdb/chain.h"
#include "support/strings.h"

namespace pelorvaine {

// Builds chains by appending newly allocated atoms in source order, either from another chain or
// from backbone records. A shallow copy takes the atoms alone; a deep one adds the header, file
// name and statistics, which exist even when the source has none.
Chain::Chain(const Chain& source, bool deep) {
  for (const Atom* atom = source.firstAtom; atom != nullptr; atom = atom->next) {
    AppendAtom(new Atom(*atom));
  }
  if (!deep) return;
  CopyHeader(source);
  stats = std::make_unique<ChainStats>();
  if (source.stats) *stats = *source.stats;
  ReplaceString(fileName, source.fileName);
}

Chain::Chain(const BackboneRecordSet& records) {
  // In the order of the presence bits 0x1 .. 0x10.
  static constexpr const char* kNames[5] = {" N  ", " CA ", " C  ", " O  ", " CB "};
  for (uint16_t i = 0; i < records.count; ++i) {
    const BackboneRecord& record = records.records[i];
    char resName[4];
    ResidueNameFromType(record.residueType, resName);
    // Numbers run on without gaps: with firstResidueNumber 5, record 2 becomes residue 7.
    short resSeq = static_cast<short>(records.firstResidueNumber + i);
    const double* positions[5] = {record.nPos, record.caPos, record.cPos, record.oPos,
                                  record.cbPos};
    for (int k = 0; k < 5; ++k) {
      // Bit k belongs to entry k of both arrays; a present value of 0x0F leaves out CB.
      if ((record.present & (1u << k)) != 0) {
        AppendAtom(new Atom(positions[k], kNames[k], resName, resSeq, ' '));
      }
    }
  }
}

}  // namespace pelorvaine

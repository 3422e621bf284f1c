// Position records of a chain, the reference slots, the residue mapping and
// the alignment print.
#include "compare/residue_mapping.h"

#include <cmath>

#include "compare/pair_kernels.h"
#include "compare/structure_mapping.h"
#include "energy/secondary_structure.h"
#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/names.h"

namespace pelorvaine {

namespace {

// C-alpha mode needs every bit of kMaskCA, backbone mode any bit of the group and no hydrogen
// flag. Counting, filling and StoreResidueNameCodes share this test, which is what keeps their
// record indices in step.
bool Selected(const Atom* atom, bool backbone) {
  if (!backbone) return HasAllFlags(atom->flags, kMaskCA);
  return (atom->flags & kFlagBackboneGroup) != 0 && (atom->flags & kFlagHydrogen) == 0;
}

// ((resSeq * 256) + iCode) * 256 + atomIndex in 32-bit wrap-around
// arithmetic, so extreme residue numbers still give distinct keys.
std::int32_t RecordKey(int resSeq, char iCode, int atomIndex) {
  // Unsigned arithmetic makes the wrap-around well defined. Residue 10 with a blank insertion code
  // (32) and atom index 1 gives (10 * 256 + 32) * 256 + 1 = 663553.
  const std::uint32_t k = (static_cast<std::uint32_t>(resSeq) * 256u +
                           static_cast<std::uint32_t>(static_cast<signed char>(iCode))) * 256u +
                          static_cast<std::uint32_t>(atomIndex);
  return static_cast<std::int32_t>(k);
}

std::uint32_t ResidueNameCode(const char* resName) {
  std::uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    // Exactly four characters are read, with no stop at a terminator, so resName must have four
    // readable bytes.
    code = code * 256u + static_cast<std::uint32_t>(static_cast<signed char>(resName[i]));
  }
  return code;
}

// Formats letters in groups of 10, 60 to a line, into out.
void FormatSequence(const char* letters, unsigned count, std::string& out) {
  out.clear();
  // Ends at count or at a terminator, whichever comes first. The 60th letter is followed by both a
  // space and the line break.
  for (unsigned i = 0; i < count && letters[i] != '\0'; ++i) {
    out.push_back(letters[i]);
    if ((i + 1) % 10 == 0) out.push_back(' ');
    if ((i + 1) % 60 == 0) out.push_back('\n');
  }
}

unsigned FillSlot(ReferenceSlot& slot, Chain& chain, bool backbone) {
  // Frees the old records before the new ones are allocated; if extraction throws, the slot is
  // left empty rather than stale.
  slot = ReferenceSlot();
  PositionArray records = ExtractPositions(chain, backbone);
  StoreResidueNameCodes(chain, records, backbone);
  slot = std::move(records);
  // This counts residues, not records, so it can differ from slot.count, above all with backbone
  // records.
  return chain.ResidueCount(false);
}

// Greedy pairing from the chain ends backwards, with subsetFlag as the "taken" mark. Among
// experiment records of equal key and residue name, the one nearest the end is taken first. Two
// chains in the same order match close to top, so the inner scan stays short.
unsigned MapBySequence(PositionRecord* prediction, unsigned nP, PositionRecord* experiment, unsigned nE) {
  unsigned pairs = 0;
  // Experiment records above `top` are all taken; the scan starts below them.
  int top = static_cast<int>(nE) - 1;
  for (int p = static_cast<int>(nP) - 1; p >= 0; --p) {
    PositionRecord& pr = prediction[p];
    while (top >= 0 && experiment[top].subsetFlag != 0) --top;
    bool found = false;
    // top passes over only the unbroken run of taken records at the end, so taken ones further
    // down still have to be skipped by their flag.
    for (int e = top; e >= 0; --e) {
      PositionRecord& er = experiment[e];
      if (er.subsetFlag != 0 || er.key != pr.key || er.residueNameCode != pr.residueNameCode) continue;
      pr.partner = e;
      er.partner = p;
      pr.subsetFlag = er.subsetFlag = 1;
      ++pairs;
      found = true;
      break;
    }
    if (!found) EngineLevelPrint(5, "Residue %d%c not found in reference\n", pr.resSeq, pr.iCode);
  }
  return pairs;
}

}  // namespace

PositionArray ExtractPositions(Chain& chain, bool backbone) {
  // Assigns the residue records and the atoms' residue links.
  const char* sequence = chain.Sequence();
  // Hydrogen-bond secondary structure (C-alpha distances for chains without
  // backbone N and O), in three states, for the codes of the records.
  const bool structural = EngineOptions().sequenceIndependent;
  // Has to run before the records are filled, since they copy ssCode from the residues.
  if (structural) AssignSecondaryStructure(&chain, 0x126, 0);
  // Sized from the atoms actually taken, not from the residue count: a
  // residue with two C-alpha atoms (or more than six backbone atoms) would
  // otherwise overrun the array.
  unsigned count = 0;
  for (const Atom* a = chain.firstAtom; a != nullptr; a = a->next) {
    if (Selected(a, backbone)) ++count;
  }
  PositionArray out;
  // At least one element is allocated, so data() is not null even when no atom is selected.
  out.records.reset(new PositionRecord[count > 0 ? count : 1]);
  out.count = count;
  unsigned k = 0;
  for (const Atom* a = chain.firstAtom; a != nullptr && k < count; a = a->next) {
    if (!Selected(a, backbone)) continue;
    PositionRecord& r = out.records[k];
    r.x = a->coord[0], r.y = a->coord[1], r.z = a->coord[2];
    r.resSeq = a->resSeq;
    r.iCode = a->iCode;
    r.index = static_cast<std::int32_t>(k);
    r.sourceIndex = static_cast<std::int32_t>(k);
    r.atomIndex = static_cast<std::int16_t>(AtomIndexFromName(a->name));
    r.oneLetter = OneLetterFromName(a->resName);
    // An atom without a residue link is treated as 'C', and 'C' is stored as '-', the same code a
    // default record carries.
    const char ss = a->residue != nullptr ? a->residue->ssCode : 'C';
    r.ssCode = (ss == 'C') ? '-' : ss;
    r.key = RecordKey(r.resSeq, r.iCode, r.atomIndex);
    r.residueIndex = a->residue != nullptr ? a->residue->index : -1;
    ++k;
  }
  EnsureWorkCapacity(count);
  if (EngineLevel() > 4) {
    // Borrows the buffer that PrintAlignment uses for its experiment letters. That function clears
    // all five lines before it starts, so the text left here does no harm.
    std::string& text = WorkArea().alignmentLines[4];
    const char* name = chain.fileName != nullptr ? chain.fileName : "";
    FormatSequence(sequence, chain.ResidueCount(false), text);
    EnginePrint(">%s\n%s\n", name, text.c_str());
    if (structural) {
      FormatSequence(AssignSecondaryStructure(&chain, 0x22, 0), chain.ResidueCount(false), text);
      EnginePrint(">%s : SS\n%s\n", name, text.c_str());
    }
  }
  return out;
}

void StoreResidueNameCodes(Chain& chain, PositionArray& records, bool backbone) {
  unsigned k = 0;
  for (const Atom* a = chain.firstAtom; a != nullptr && k < records.count; a = a->next) {
    // k advances only on selected atoms, as in ExtractPositions, so the k-th selected atom meets
    // the k-th record. A different backbone value would shift the names onto the wrong records.
    if (Selected(a, backbone)) records.records[k++].residueNameCode = ResidueNameCode(a->resName);
  }
}

unsigned SetExperiment(Chain& chain, double cutOff, unsigned maxSolutions) {
  EngineContext& engine = Engine();
  const unsigned n = FillSlot(engine.experimentSlot, chain, 0);
  engine.experimentCutOff = cutOff;
  engine.experimentSolutions = maxSolutions;
  return n;
}

// The one setter that lets the caller choose backbone records; the others fill their slots with
// C-alphas.
unsigned SetRmsdReference(Chain& chain, bool backbone) { return FillSlot(RmsdReferenceSlot(), chain, backbone); }

unsigned SetRmsdTermReference(Chain& chain) { return FillSlot(RmsdTermSlot(), chain, 0); }

unsigned SetMaxSubTermReference(Chain& chain) { return FillSlot(MaxSubTermSlot(), chain, 0); }

// Packs the C-alphas into the experiment coordinates of the work area first, overwriting what was
// there, so callers must not rely on those arrays across the call. Neighbours are consecutive in
// the record list, so a vector also spans a break in the chain.
PositionArray BuildUnitVectors(const PositionRecord* records, unsigned count) {
  EngineWorkArea& w = WorkArea();
  EnsureWorkCapacity(count);
  unsigned m = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (records[i].atomIndex != 1) continue;
    w.experimentX[m] = records[i].x, w.experimentY[m] = records[i].y, w.experimentZ[m] = records[i].z;
    ++m;
  }
  PositionArray out;
  // Also keeps the unsigned m - 1 below from wrapping when there is no C-alpha.
  if (m <= 1) return out;
  out.records.reset(new PositionRecord[m - 1]);
  out.count = m - 1;
  for (unsigned i = 0; i + 1 < m; ++i) {
    double d[3] = {w.experimentX[i + 1] - w.experimentX[i], w.experimentY[i + 1] - w.experimentY[i],
                   w.experimentZ[i + 1] - w.experimentZ[i]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Two C-alphas at practically the same place keep their near-zero difference instead of being
    // divided by it.
    if (length > 1e-6) {
      for (double& v : d) v /= length;
    }
    PositionRecord& r = out.records[i];
    r.x = d[0], r.y = d[1], r.z = d[2];
    // The other fields keep their defaults. atomIndex stays 0, so CountCalphaRecords counts none
    // of these vectors.
    r.oneLetter = 'C';
  }
  return out;
}

unsigned MapResidues(PositionRecord* prediction, unsigned predictionCount, PositionRecord* experiment,
                     unsigned experimentCount) {
  // Reference slots outlive a comparison and still carry the previous mapping. A leftover
  // subsetFlag would make MapBySequence take a record for used.
  for (unsigned i = 0; i < experimentCount; ++i) experiment[i].partner = -1, experiment[i].subsetFlag = 0;
  for (unsigned i = 0; i < predictionCount; ++i) prediction[i].partner = -1, prediction[i].subsetFlag = 0;
  if (EngineOptions().sequenceIndependent) {
    return MapByLocalShape(prediction, predictionCount, experiment, experimentCount,
                           kernels::Search().iterationNumber);
  }
  return MapBySequence(prediction, predictionCount, experiment, experimentCount);
}

namespace {

// The values index the line buffers and follow the printed order from top to bottom.
enum AlignmentLine { kPredictionLetters, kPredictionCodes, kMarks, kExperimentCodes, kExperimentLetters };

// Collects the alignment column by column in five parallel strings that belong to the work area;
// all five grow together, so a column stays aligned across them.
struct AlignmentPrinter {
  std::string* lines;
  int width;
  unsigned column = 0;

  // The code lines appear only in sequence-independent mode, the mode in which ExtractPositions
  // has the secondary structure assigned. column is not reset here.
  void Flush() {
    const bool codes = EngineOptions().sequenceIndependent;
    EnginePrint("\n");
    EnginePrint("Prediction  %s\n", lines[kPredictionLetters].c_str());
    if (codes) EnginePrint("            %s\n", lines[kPredictionCodes].c_str());
    EnginePrint("            %s\n", lines[kMarks].c_str());
    if (codes) EnginePrint("            %s\n", lines[kExperimentCodes].c_str());
    EnginePrint("Experiment  %s\n", lines[kExperimentLetters].c_str());
    for (int i = 0; i < 5; ++i) lines[i].clear();
  }

  void Column(char pLetter, char pCode, char mark, char eCode, char eLetter) {
    lines[kPredictionLetters].push_back(pLetter);
    lines[kPredictionCodes].push_back(pCode);
    lines[kMarks].push_back(mark);
    lines[kExperimentCodes].push_back(eCode);
    lines[kExperimentLetters].push_back(eLetter);
    ++column;
    // Groups are counted from the start of the alignment, not of the printed line: with a width of
    // 25 the second line has its first space after five letters, at column 30.
    if (column % 10 == 0) {
      for (int i = 0; i < 5; ++i) lines[i].push_back(' ');
    }
    // A width of 0 or less prints the alignment as one block.
    if (width > 0 && column % static_cast<unsigned>(width) == 0) Flush();
  }

  void PredictionOnly(const PositionRecord& p) { Column(p.oneLetter, p.ssCode, ' ', '-', '.'); }
  void ExperimentOnly(const PositionRecord& e) { Column('.', '-', ' ', e.ssCode, e.oneLetter); }
  void Pair(const PositionRecord& p, const PositionRecord& e) {
    // The mark depends on the prediction's selectedFlag alone.
    Column(p.oneLetter, p.ssCode, p.selectedFlag != 0 ? '|' : '\'', e.ssCode, e.oneLetter);
  }
};

}  // namespace

// Merges both arrays in chain order, writing unmapped records opposite a gap. Mapped records are
// matched up by position and the partner value is not compared, so columns show true partners only
// when the mapping runs in the same order in both chains.
void PrintAlignment(const PositionRecord* experiment, unsigned experimentCount,
                    const PositionRecord* prediction, unsigned predictionCount) {
  if (EngineLevel() <= 3) return;
  EnginePrint("Alignment   %c = mapped, %c = maxsub\n", '\'', '|');
  AlignmentPrinter out{WorkArea().alignmentLines, AlignmentLineWidth()};
  for (int i = 0; i < 5; ++i) out.lines[i].clear();
  unsigned p = 0, e = 0;
  while (p < predictionCount && e < experimentCount) {
    while (p < predictionCount && prediction[p].partner == -1) out.PredictionOnly(prediction[p++]);
    while (e < experimentCount && experiment[e].partner == -1) out.ExperimentOnly(experiment[e++]);
    // After the two loops above, either an array is used up or both current records are mapped, so
    // each outer round moves forward.
    while (p < predictionCount && e < experimentCount && prediction[p].partner != -1 &&
           experiment[e].partner != -1) {
      out.Pair(prediction[p++], experiment[e++]);
    }
  }
  while (e < experimentCount) out.ExperimentOnly(experiment[e++]);
  while (p < predictionCount) out.PredictionOnly(prediction[p++]);
  // Prints the last, partly filled line; nothing is left when the final column has just completed
  // one.
  if (!out.lines[kPredictionLetters].empty()) out.Flush();
}

}  // namespace pelorvaine

// Process-wide state of the comparison engine: the options block, the engine's
// print level, position records, the work area, the current superposition,
// the solution table, the reference slots and the relative-RMSD statistics.
#ifndef PELORVAINE_COMPARE_ENGINE_STATE_H
#define PELORVAINE_COMPARE_ENGINE_STATE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/logger.h"

namespace pelorvaine {

// Settings of every comparison. The driver fills a local copy from the command
// line and installs it once with SetMaxSubOptions.
struct MaxSubOptions {
  double distanceCutOff = 0.0;           // 0.0 selects the automatic cut-off
  std::uint32_t tmLength = 0;            // 0: the experiment's residue count
  std::uint32_t maxSolutions = 1;
  std::uint32_t solutionCapacity = 1;    // entries of the solution table; 0 counts as 1
  double tmScaleFactor = 1.0;
  std::int32_t keepPairLists = 0;
  std::int32_t scorePoorAlignments = 0;  // 0: the significance rule applies
  std::int32_t rankByTm = 1;
  double contactDistance = 7.5;
  std::int32_t contactMinSeparation = 5;
  std::int32_t contactScores = 0;
  std::int32_t tmSearch = 0;
  std::uint32_t minSolutionPairs = 0;
  double minSolutionScore = 0.0;
  std::int32_t rmsdBoundSelection = 0;
  std::int32_t sequenceIndependent = 0;
  std::int32_t dumpSimilarityMatrix = 0;
  std::uint32_t maxOptimisations = 0;
  double gapOpen = -0.6;
  double gapExtension = 0.0;
  std::int32_t seedHalvings = 1;         // negative: only the final seed length 4
  double gdtBase = 4.0;
};

extern MaxSubOptions maxSubOptions;

// Engine messages of level k print when engineLevel > k.
extern int engineLevel;
// Columns per block of the alignment print; 0 or less means no wrapping.
extern int alignmentLineWidth;

void SetMaxSubOptions(const MaxSubOptions& options);
void SetEngineLevel(int level);

// Ends a pending progress line, then prints to standard output.
void EnginePrint(const char* format, ...) PELORVAINE_PRINTF(1, 2);
// EnginePrint when engineLevel > level; the text is formatted only then.
void EngineLevelPrint(int level, const char* format, ...) PELORVAINE_PRINTF(2, 3);

// One selected atom of a chain (a C-alpha unless backbone records are asked
// for): the unit on which every comparison works.
struct PositionRecord {
  PositionRecord() = default;

  double x = 0.0, y = 0.0, z = 0.0;
  double distance2 = 0.0;           // squared distance to the partner after the latest fit
  std::int32_t resSeq = 0;
  char iCode = ' ';
  std::int32_t index = 0;           // position in its array at extraction (C-alpha ordinal)
  std::int32_t partner = -1;        // index of the mapped record of the other array
  std::int32_t sourceIndex = 0;     // index in the caller's array (work copies)
  std::int32_t seedFlag = 0;
  std::int32_t selectedFlag = 0;
  std::int32_t subsetFlag = 0;
  std::int16_t atomIndex = 0;       // AtomIndexFromName of the atom name; 1 = CA
  std::uint32_t residueNameCode = 0;
  std::int32_t key = 0;             // ((resSeq * 256) + iCode) * 256 + atomIndex
  char oneLetter = 'X';
  char ssCode = '-';
  // Index of the atom's residue in its chain: differs from `index` once a
  // residue without a C-alpha precedes the record, and is what the scripts
  // select by.
  std::int32_t residueIndex = -1;

  // Single records come from 1024-record blocks; arrays use the general
  // allocator.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
};

// An owned array of position records.
struct PositionArray {
  std::unique_ptr<PositionRecord[]> records;
  unsigned count = 0;

  PositionRecord* data() const { return records.get(); }
  bool empty() const { return count == 0; }
};

// The records of one reference chain, kept between comparisons.
using ReferenceSlot = PositionArray;

// Superposition of a prediction on an experiment: a prediction point p
// becomes rotation * (p - predictionCentre) + experimentCentre.
struct SuperpositionTransform {
  double experimentCentre[3] = {0.0, 0.0, 0.0};
  double predictionCentre[3] = {0.0, 0.0, 0.0};
  double rotation[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};  // row-major
};

// Applies a transform to one point (in and out may be the same array).
void ApplyTransform(const SuperpositionTransform& t, const double in[3], double out[3]);

// One matched pair of a solution. The indices point into the record arrays
// that the caller of the search passed (C-alpha ordinals); the residue
// indices are the positions of the two residues in their chains.
struct SolutionPair {
  std::int32_t predictionIndex = 0;
  std::int32_t experimentIndex = 0;
  std::int32_t predictionResidue = 0;
  std::int32_t experimentResidue = 0;
};

// Matched pairs in increasing prediction order.
struct SolutionPairList {
  std::vector<SolutionPair> pairs;

  unsigned count() const { return static_cast<unsigned>(pairs.size()); }
  bool empty() const { return pairs.empty(); }
  void clear() { pairs.clear(); }
  void append(const SolutionPair& p) { pairs.push_back(p); }
};

struct MaxSubSolution {
  std::unique_ptr<SuperpositionTransform> transform;
  std::unique_ptr<SolutionPairList> pairs;  // null unless keepPairLists
  double tmScore = 0.0;
  double maxSubScore = 0.0;
  double rmsd = 0.0;          // of the pairs within the cut-off
  double globalRmsd = 0.0;    // of all mapped pairs
  std::uint32_t pairCount = 0;
  std::uint32_t mappedCount = 0;
};

// Solution table of the last multi-solution search. GetSolution counts from
// 1 and gives null outside 1 .. SolutionCount().
MaxSubSolution* GetSolution(unsigned i);
unsigned SolutionCount();
// Replaces the table by an empty one with room for `capacity` entries.
void ResetSolutionTable(unsigned capacity);
// Appends an entry while there is room (transform filled from the current
// superposition, an empty pair list when asked for); null when full.
MaxSubSolution* AppendSolution(bool withPairList);

// The engine's current superposition, filled by the fitting kernels with the
// experiment as the first set and the prediction as the second.
struct CurrentSuperposition {
  double currentRotation[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  double experimentCentre[3] = {0.0, 0.0, 0.0};
  double predictionCentre[3] = {0.0, 0.0, 0.0};
};
CurrentSuperposition& Superposition();
void CopyCurrentSuperposition(SuperpositionTransform* out);
void SetCurrentSuperposition(const SuperpositionTransform& t);
// Prints the centres, translation and rotation of the current superposition
// ("Center Pred. ...", six lines) when engineLevel > level.
void PrintCurrentSuperposition(int level);

// Work area shared by every comparison: grown by EnsureWorkCapacity, never
// shrunk. Capacity is one more than the largest record count asked for.
struct EngineWorkArea {
  unsigned capacity = 0;
  // Staging of every least-squares fit: experiment first, prediction second.
  std::unique_ptr<double[]> experimentX, experimentY, experimentZ;
  std::unique_ptr<double[]> predictionX, predictionY, predictionZ;
  // Work copies of the multi-solution driver.
  std::unique_ptr<PositionRecord[]> experimentWork, predictionWork;
  // Compacted mapped records of the search (pair k = experiment k, prediction k).
  std::unique_ptr<PositionRecord[]> experimentSubset, predictionSubset;
  // Prediction copy of the iterative optimisation.
  std::unique_ptr<PositionRecord[]> optimisationCopy;
  // Mapping and selection of the best optimisation pass.
  std::unique_ptr<std::int32_t[]> savedPartner;
  std::unique_ptr<std::int32_t[]> savedSelected;
  // Lines of the alignment print (prediction letters, prediction codes, match
  // marks, experiment codes, experiment letters); grown as needed.
  std::string alignmentLines[5];
};
EngineWorkArea& WorkArea();
void EnsureWorkCapacity(unsigned n);

// Reference slots, filled by the setters of residue_mapping.h.
ReferenceSlot& ExperimentSlot();
ReferenceSlot& RmsdReferenceSlot();
ReferenceSlot& RmsdTermSlot();
ReferenceSlot& MaxSubTermSlot();

// value * numerator / denominator, in double.
double ScaleByLengthRatio(double value, unsigned numerator, unsigned denominator);
// Number of records whose atomIndex is 1 (C-alpha).
unsigned CountCalphaRecords(const PositionRecord* records, unsigned n);

// RMSD relative to that expected of two unrelated structures of the given
// radii of gyration; 0.0 (zScore untouched) when n <= 2 or rmsd is 0.0.
double ExpectedRandomRmsd(double rgA, double rgB, int n);
double RandomRmsdSpread(int n);
double RelativeRmsd(double rmsd, double rgA, double rgB, unsigned n, double* zScore);

// Back to the start-up state: default options, engineLevel 1, line width 60,
// empty work area, slots and solution table. For tests.
void ResetEngineState();

}  // namespace pelorvaine

#endif

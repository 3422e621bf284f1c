// Settings of one run of the tool that the driver reads from the command line,
// beyond those it installs in the comparison engine's options block.
#ifndef PELORVAINE_TOOL_TOOL_OPTIONS_H
#define PELORVAINE_TOOL_TOOL_OPTIONS_H

#include "cluster/threshold_clustering.h"
#include "pdb/pdb_reader.h"

namespace pelorvaine {

// The score kind of the list and pairwise modes. RMSD wins over GDT, GDT over
// MaxSub; -F forces RMSD unless -gdt is given.
enum class ScoreKind { kMaxSub, kRmsd, kGdt };

// Filled once by the driver before any mode runs; every value is final (the
// kind's clustering defaults are already settled). File names point into the
// argument vector and are null when the option is absent.
struct ToolOptions {
  const char* experimentFile = nullptr;    // -e, or argv[2] in the positional form
  const char* predictionFile = nullptr;    // -p, or argv[1] in the positional form
  const char* distanceFile = nullptr;      // -F: cluster a distance file
  const char* maxSubFile = nullptr;        // -M: read a MaxSub file
  const char* listFile = nullptr;          // -l: list of model files
  const char* resultsFile = nullptr;       // -R
  const char* liteResultsFile = nullptr;   // -Rl
  const char* urmsdResultsFile = nullptr;  // -Ru
  const char* logFile = nullptr;           // -log

  ScoreKind kind = ScoreKind::kMaxSub;

  // Words of the positional form after the program name: the two files and
  // the cut-off when one follows them; 0 when options name the files.
  int positionalWords = 0;

  // Clustering (-T, -Tm, -a: the kind's default when not given, already
  // filled in here).
  double initialThreshold = -1.0;  // -T
  double maxThreshold = -1.0;      // -Tm
  double thresholdStep = -1.0;     // -a
  long initialClusterSize = 50;    // -is
  long minClusterSize = 5;         // -ms
  ClusterMethod clusterMethod = ClusterMethod::kNeighbourPairsCapped;  // -C

  // 3D-Jury.
  double juryScoreThreshold = 0.2;  // -s
  long juryPairThreshold = 20;      // -P

  // Output.
  long outputAtoms = 0;            // -O: atoms of each solution in "align.rsm"
  bool outputAtomsGiven = false;   // -O present on the command line
  long superModels = 0;            // -super: best models written to "super.rsm"
  bool printAverages = false;      // -av
  bool noSort = false;             // -nosort
  bool noAlign = false;            // -noalign: no "align.rsm"

  // Reading and fitting.
  bool allAtoms = false;           // -all
  bool backbone = false;           // -bb: RMSD fit on backbone atoms
  unsigned readOptions = kReadModelCalpha;  // base read word; modes widen it
  unsigned urmsdWord = 1;          // bit 1: compute URMSD (-nourmsd clears); bit 2: -urmsd

  // Native contacts; the same values are in the engine's options block.
  bool contactScores = false;      // -contact
  double contactDistance = 7.5;    // -dist
  int contactMinSeparation = 5;    // -gap

  // One-against-list MaxSub rows are keyed by the MSI instead of the TM-score
  // (-rankMS, or more than one solution asked for with -i).
  bool msiRowKey = false;
};

}  // namespace pelorvaine

#endif

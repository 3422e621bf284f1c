// Sequence-independent residue mappings by local alignment of backbone
// shape windows and of superposed C-alpha distances, and the similarity dump.
#include "compare/structure_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compare/engine_context.h"
#include "compare/maxsub_search.h"
#include "compare/pair_kernels.h"
#include "compare/residue_mapping.h"
#include "dynamic/smith_waterman.h"
#include "support/seq.h"

namespace pelorvaine {

namespace {

// These are on the scale of WindowSimilarity, 0 to 10, so opening a gap weighs as much as 0.7 of a
// perfect window.
constexpr float kShapeGapOpen = -7.0f;
constexpr float kShapeGapExtension = -0.45f;
// Record of the fourth C-alpha of a window: the one its similarity maps.
constexpr unsigned kWindowCentre = 3;

// Unit vectors as three flat arrays, so that a window is a pointer offset.
struct DirectionArrays {
  std::vector<double> x, y, z;
  unsigned count = 0;
};

// Vector i leads from C-alpha i to C-alpha i + 1. The copy also frees the result from the
// array-of-records layout, which the fit cannot read as plain coordinate arrays.
DirectionArrays Directions(const PositionRecord* records, unsigned count) {
  const PositionArray vectors = BuildUnitVectors(records, count);
  DirectionArrays d;
  d.count = vectors.count;
  d.x.resize(d.count), d.y.resize(d.count), d.z.resize(d.count);
  for (unsigned i = 0; i < d.count; ++i) {
    d.x[i] = vectors.records[i].x, d.y[i] = vectors.records[i].y, d.z[i] = vectors.records[i].z;
  }
  return d;
}

// Fits the two windows and maps the RMSD linearly: 0 gives 10, half the limit gives 5, the limit
// gives 0. A negative RMSD, a failed fit, also gives 0, which AlignAndWalk never reports as a
// pair.
float WindowSimilarity(const DirectionArrays& p, unsigned i, const DirectionArrays& e, unsigned j) {
  const double r = OptimalRmsd(kShapeWindow, &e.x[j], &e.y[j], &e.z[j], &p.x[i], &p.y[i], &p.z[i], 1);
  if (r < 0.0 || r > kShapeRmsdLimit) return 0.0f;
  return static_cast<float>(10.0 * (kShapeRmsdLimit - r) / kShapeRmsdLimit);
}

// Links the records both ways. Earlier links of either record are not undone, so the mapping
// fields should be reset before a new mapping is written.
void Pair(PositionRecord& p, unsigned pIndex, PositionRecord& e, unsigned eIndex) {
  p.partner = static_cast<std::int32_t>(eIndex);
  e.partner = static_cast<std::int32_t>(pIndex);
  p.subsetFlag = e.subsetFlag = 1;
}

// Aligns and walks back from the best cell; pair(x, y) for every aligned
// cell of non-zero similarity. Returns the number of such cells.
template <typename PairUp>
unsigned AlignAndWalk(const Matrix<float>& similarity, float open, float extension, PairUp&& pair) {
  // x runs over prediction rows and y over experiment columns, in both callers.
  const unsigned rows = static_cast<unsigned>(similarity.xSize());
  const unsigned cols = static_cast<unsigned>(similarity.ySize());
  Seq<float> opens(rows), extensions(rows);
  opens.initAllVals(open);
  extensions.initAllVals(extension);
  SmithWaterman aligner;
  // One more row and column than the similarity matrix, for the border of the alignment.
  aligner.setMatrixSizes(rows + 1, cols + 1);
  aligner.align(similarity, opens, opens, extensions, extensions);
  unsigned long x = aligner.xCoord(), y = aligner.yCoord();
  unsigned pairs = 0;
  // The walk goes from the end of the best local alignment to its start, so pairs are reported
  // last to first. Each code moves x, y or both by one before the next query.
  for (ALIGNED code = aligner.traceBack(x, y); code != ALIGNED_END; code = aligner.traceBack(x, y)) {
    if (code == ALIGNED_PAIR) {
      // Trace coordinates are one past the matrix cell, hence the decrement before the read: at
      // (5, 7) the score is similarity(4, 6).
      --x, --y;
      // The alignment may run through cells of zero similarity to join better stretches; those
      // residues stay unmapped.
      if (similarity(x, y) != 0.0f) {
        pair(static_cast<unsigned>(x), static_cast<unsigned>(y));
        ++pairs;
      }
    } else if (code == ALIGNED_TEMPLATE_GAP) {
      // Only x moves, so this prediction position has no counterpart.
      --x;
    } else {
      --y;
    }
  }
  return pairs;
}

bool WriteMatrix(std::FILE* file, const std::string& name, const Matrix<float>& m, bool residues) {
  std::fprintf(file, "# View similarity matrix with following command\n");
  std::fprintf(file,
               "# matrix2png -data %s -b -bkgcolor white -mincolor green -maxcolor red "
               "-missingcolor grey -size 10:10 -range %s > out.png\n",
               name.c_str(), residues ? "0:1" : "0:10");
  std::fprintf(file, "*");
  for (unsigned long q = 0; q < m.ySize(); ++q) std::fprintf(file, "\t%lu", q);
  std::fprintf(file, "\n");
  for (unsigned long p = 0; p < m.xSize(); ++p) {
    std::fprintf(file, "%lu", p);
    for (unsigned long q = 0; q < m.ySize(); ++q)
      std::fprintf(file, residues ? "\t%g" : "\t%.1f", static_cast<double>(m(p, q)));
    std::fprintf(file, "\n");
  }
  // The stream's error flag persists, so one test here covers all the writes above.
  return std::ferror(file) == 0;
}

}  // namespace

// Grows slowly with length: n = 100 gives 1.5 * 3.98 + 3.5, about 9.5, and n = 0 gives 3.5.
double SimilarityDistanceLimit(unsigned n) { return 1.5 * std::pow(static_cast<double>(n), 0.3) + 3.5; }

// The pointer refers to the stored string, so it holds only until that name is changed.
const char* FailedSimilarityDump() {
  const std::string& name = kernels::Search().failedSimilarityDump;
  return name.empty() ? nullptr : name.c_str();
}

// Once a dump has failed, no further one is attempted while the failed name is kept.
bool SimilarityDumpWanted() {
  return EngineOptions().dumpSimilarityMatrix && kernels::Search().failedSimilarityDump.empty();
}

void DumpSimilarityMatrix(const Matrix<float>& similarity, unsigned first, unsigned second,
                          bool residues) {
  char name[64];
  // The numbers are iteration and pass. MapByLocalShape passes 0 as the second, so iteration 3
  // writes align.matrix.3.0 there.
  std::snprintf(name, sizeof name, "align.matrix.%u.%u", first, second);
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) {
    EngineLevelPrint(4, "Failed to open alignment similarity matrix '%s'\n", name);
    kernels::Search().failedSimilarityDump = name;
    return;
  }
  const bool written = WriteMatrix(file, name, similarity, residues);
  // fclose comes first in the test so that the file is closed even after a failed write. Its own
  // result counts too, since buffered data may only reach the disk then.
  if (std::fclose(file) != 0 || !written) {
    ErrorMsg(0, "Failed to write alignment similarity matrix '%s'", name);
    kernels::Search().failedSimilarityDump = name;
  }
}

unsigned MapByLocalShape(PositionRecord* prediction, unsigned predictionCount,
                         PositionRecord* experiment, unsigned experimentCount, unsigned iteration) {
  const DirectionArrays e = Directions(experiment, experimentCount);
  const DirectionArrays p = Directions(prediction, predictionCount);
  // Besides reporting short chains, this keeps the unsigned window counts below from wrapping.
  if (p.count < kShapeWindow || e.count < kShapeWindow) {
    EngineLevelPrint(4, "Not enough unit vectors for sequence independent alignment (%u vs %u)\n",
                     p.count, e.count);
    return 0;
  }
  const unsigned wP = p.count - (kShapeWindow - 1), wE = e.count - (kShapeWindow - 1);
  Matrix<float> similarity(wP, wE);
  for (unsigned i = 0; i < wP; ++i)
    for (unsigned j = 0; j < wE; ++j) similarity(i, j) = WindowSimilarity(p, i, e, j);
  if (SimilarityDumpWanted()) DumpSimilarityMatrix(similarity, iteration, 0, false);
  const unsigned pairs =
      AlignAndWalk(similarity, kShapeGapOpen, kShapeGapExtension, [&](unsigned x, unsigned y) {
        // Window x starts at C-alpha x, so its fourth C-alpha is x + 3: cell (0, 5) pairs records
        // 3 and 8. Using that as a record index requires arrays of C-alpha records only. The first
        // three records of either chain are never mapped here.
        Pair(prediction[x + kWindowCentre], x + kWindowCentre, experiment[y + kWindowCentre],
             y + kWindowCentre);
      });
  if (pairs > 0 && EngineLevel() > 5) {
    EnginePrint("Iter %u: Initial mapping %u residues\n", iteration, pairs);
    PrintAlignment(experiment, experimentCount, prediction, predictionCount);
  }
  return pairs;
}

// Compares coordinates as they stand, so copy must already be superposed on the experiment. Both
// distances derive from the shorter chain.
unsigned RemapBySuperposition(PositionRecord* copy, unsigned predictionCount,
                              PositionRecord* experiment, unsigned experimentCount,
                              unsigned iteration, unsigned pass) {
  const unsigned n = std::min(predictionCount, experimentCount);
  const double d0 = AutomaticDistanceCutOff(n, 0);
  const double dmax = SimilarityDistanceLimit(n);
  EngineLevelPrint(5, "Opt  %u: Generating similarity matrix using d0 = %.2f : dmax = %.2f\n", pass,
                   d0, dmax);
  const double d02 = d0 * d0, dmax2 = dmax * dmax;
  Matrix<float> similarity(predictionCount, experimentCount);
  double sum = 0.0;
  for (unsigned i = 0; i < predictionCount; ++i) {
    for (unsigned j = 0; j < experimentCount; ++j) {
      const double dx = copy[i].x - experiment[j].x, dy = copy[i].y - experiment[j].y,
                   dz = copy[i].z - experiment[j].z;
      const double q = dx * dx + dy * dy + dz * dz;
      // Coinciding atoms score 1, atoms d0 apart 0.5, and beyond dmax the score is 0, which also
      // bars the pair from the mapping. Squared distances avoid a root per cell.
      similarity(i, j) = q <= dmax2 ? static_cast<float>(1.0 / (1.0 + q / d02)) : 0.0f;
      sum += similarity(i, j);
    }
  }
  EngineLevelPrint(5, "Opt  %u: Average similarity score = %.3f\n", pass, sum);
  if (SimilarityDumpWanted()) DumpSimilarityMatrix(similarity, iteration, pass, true);
  const auto pairUp = [&](unsigned x, unsigned y) { Pair(copy[x], x, experiment[y], y); };
  // Scores here reach 1 at most, not 10, so the gap costs of the shape alignment would not suit;
  // the options supply them.
  const unsigned pairs = AlignAndWalk(similarity, static_cast<float>(EngineOptions().gapOpen),
                                      static_cast<float>(EngineOptions().gapExtension), pairUp);
  if (pairs > 0 && EngineLevel() > 5) {
    EnginePrint("Opt  %u: Mapped %u residues\n", pass, pairs);
    PrintAlignment(experiment, experimentCount, copy, predictionCount);
  }
  return pairs;
}

}  // namespace pelorvaine

// Fragment variation statistics: six end-to-end measures of a backbone
// fragment, the log-linear score of two fragments' differences with its
// window test, and per-position spreads of the measures over many fragments.
#include "pdb/frag_var.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "pdb/atom.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "support/geometry.h"
#include "support/list_sort.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// Reduces a backbone fragment to six numbers taken from the N, CA and C nearest each end, then
// compares two such sets or measures how they scatter over many fragments. AnalyseChain computes
// the six, stores them on the chain and adds them to a FragData record, which AnalyseChainList
// picks by first residue number. Statistics follow once the samples are in, against the background
// table or the pool of all records. A record's state is 0 after new samples, 1 once mean and
// spread are known and 2 when log ratios exist too. The score window and background table are
// shared by the whole process.
constexpr double kPi = 3.14159265358979323846;

// The order is that of the measure index used in samples, differences and background columns
// alike, so a change here must be made in FragmentGeometry and the table too. The last name stands
// at the index equal to the count.
constexpr const char* kMeasureNames[kFragmentMeasureCount + 1] = {
    "N-Ca-Ca", "Ca-Ca-C", "N-Ca-Ca-C", "C-N-Ca-Ca", "Ca-Ca-C-N", "Ca-Ca", "NO_OF_STATS"};

// Weights of the five log terms: both dot products, the middle dihedral,
// the two end dihedrals, the distance, the separation.
constexpr double kWeightDots = 4.76954;
constexpr double kWeightMiddleDihedral = 1.32936;
constexpr double kWeightEndDihedrals = 3.81457;
constexpr double kWeightDistance = 2.25646;
constexpr double kWeightSeparation = 1.44748;

constexpr unsigned kShortestLength = 3;
constexpr unsigned kLongestLength = 9;
// Seven rows, for lengths 3 to 9; the background table must have one row for each.
constexpr int kBackgroundRows = kLongestLength - kShortestLength + 1;

// Spread of each measure over fragments of lengths 3..9.
constexpr double kBackgroundSD[kBackgroundRows][kFragmentMeasureCount] = {
    {0.4377, 0.3937, 1.6136, 0.4754, 0.4630, 0.6128},
    {0.3883, 0.3471, 1.8802, 0.7319, 0.7415, 2.0640},
    {0.4566, 0.4388, 1.5141, 0.8263, 0.7664, 2.7852},
    {0.4433, 0.4304, 1.5760, 0.9085, 0.8352, 3.1684},
    {0.4707, 0.4542, 1.7953, 1.0537, 1.0338, 3.8647},
    {0.5120, 0.4917, 1.6461, 1.1541, 1.1316, 4.3817},
    {0.5188, 0.5185, 1.5280, 1.1906, 1.1816, 4.9526},
};

// The module's process-wide settings: the score window and the background
// table that callers may replace.
struct FragVarState {
  // The constants are copied so that callers can replace values in the copy.
  FragVarState() {
    for (int r = 0; r < kBackgroundRows; ++r) {
      for (int k = 0; k < kFragmentMeasureCount; ++k) background[r][k] = kBackgroundSD[r][k];
    }
  }
  double windowLow = 0.03;
  double windowHigh = 11.4701;
  double background[kBackgroundRows][kFragmentMeasureCount];
};

// Built on the first call, so it also works when used while other static objects are being
// initialised.
FragVarState& State() {
  static FragVarState state;
  return state;
}

// Lengths outside 3..9, short ones included, use the row of length 9: 5 gives row 2, while 2 and
// 12 both give row 6.
int BackgroundRow(unsigned length) {
  if (length < kShortestLength || length > kLongestLength) length = kLongestLength;
  return static_cast<int>(length - kShortestLength);
}

// AbendMsg must not return, as this function is declared noreturn and callers go on to use the
// pointer they tested.
[[noreturn]] void AllocationFailed(const char* expression, const char* function, int line) {
  AbendMsg("ASSERT of %s failed in %s (line %d of file %s)", expression, function, line,
           "pdb/frag_var");
}

// A difference of two angles brought once into [-pi, pi].
double WrappedDifference(double a, double b) {
  double d = a - b;
  // One turn is enough for angles that lie in [-pi, pi], whose difference is at most 2 pi either
  // way. For example, 3.0 and -3.0 differ by 6.0, which becomes about -0.283.
  if (d > kPi) {
    d -= 2.0 * kPi;
  } else if (d < -kPi) {
    d += 2.0 * kPi;
  }
  return d;
}

// The score's logarithms are single precision, taken on the argument
// rounded to single precision.
double SingleLog(double x) { return static_cast<double>(std::log(static_cast<float>(x))); }

void Difference3(const double a[3], const double b[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

double Length3(const double v[3]) { return std::sqrt(Dot3(v, v)); }

// Divides v by its length unless that is 1e-6 or less.
void NormaliseIfLong(double v[3]) {
  // A degenerate vector keeps its tiny length rather than being divided by almost nothing. A
  // dihedral using such a plane normal then has a cosine near 0 and comes out near pi/2 in size.
  const double length = Length3(v);
  if (length > 1e-6) {
    for (int k = 0; k < 3; ++k) v[k] /= length;
  }
}

double SignedAngle(const double p[3], const double q[3], const double signTest[3]) {
  double cosine = Dot3(p, q);
  // Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN.
  cosine = cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine);
  const double angle = std::acos(cosine);
  return Dot3(signTest, q) < 0.0 ? -angle : angle;
}

// Sums for a one-pass sample SD, and whether any two samples differ: the
// sums leave a rounding error of either sign for equal samples (some
// 1e-16 for 0.7, 0.7, 0.7), which is no spread at all and must not become
// a ratio of two such errors.
struct SampleSums {
  double n = 0.0, sum = 0.0, sumSquares = 0.0;
  double first = 0.0;
  bool spread = false;

  void Add(double x) {
    if (n == 0.0) {
      first = x;
    } else if (x != first) {
      spread = true;
    }
    n += 1.0;
    sum += x;
    sumSquares += x * x;
  }
  double SD() const {
    if (!spread) return 0.0;
    // n is at least 2 here, because spread needs a second sample that differs from the first.
    // Samples 1, 2, 3 have sum 6 and squares 14, so the variance is (14 - 12) / 2 = 1.
    const double variance = (sumSquares - sum * sum / n) / (n - 1.0);
    // Cancellation can leave a tiny negative variance for nearly equal samples, which must not
    // reach the square root.
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
  }
};

// First N, CA and C met walking from start along step; null where absent.
struct EndAtoms {
  const Atom* n = nullptr;
  const Atom* ca = nullptr;
  const Atom* c = nullptr;
  bool Complete() const { return n != nullptr && ca != nullptr && c != nullptr; }
};

// Walking backwards from the last atom finds the atoms nearest the chain's end. If a residue lacks
// one of the three, the search goes on into its neighbour, so the atoms found may belong to
// different residues.
EndAtoms FindEndAtoms(const Atom* start, bool forward) {
  EndAtoms found;
  for (const Atom* atom = start; atom != nullptr && !found.Complete();
       atom = forward ? atom->next : atom->prev) {
    if (found.n == nullptr && HasAllFlags(atom->flags, kMaskN)) found.n = atom;
    if (found.ca == nullptr && HasAllFlags(atom->flags, kMaskCA)) found.ca = atom;
    if (found.c == nullptr && HasAllFlags(atom->flags, kMaskC)) found.c = atom;
  }
  return found;
}

// Warns about each absent atom before returning, and returns true when the caller has to give up.
bool ReportMissing(const EndAtoms& atoms, const char* end) {
  if (atoms.n == nullptr) WarnMsg(1, "Missing %sN", end);
  if (atoms.ca == nullptr) WarnMsg(1, "Missing %sCA", end);
  if (atoms.c == nullptr) WarnMsg(1, "Missing %sC", end);
  return !atoms.Complete();
}

void LogMeasures(const Chain* chain, const double* measures) {
  InfoMsg(2, "--------------------------");
  InfoMsg(2, "Fragment    = %s (%d)", chain->fileName != nullptr ? chain->fileName : "",
          chain->firstAtom->resSeq);
  InfoMsg(2, "--------------------------");
  for (int k = 0; k < kFragmentMeasureCount; ++k) {
    InfoMsg(2, "%-11s = %8.3f", kMeasureNames[k], measures[k]);
  }
}

int CompareByPosition(void* a, void* b, void* /*context*/) {
  return fragDataByPositionAscending(static_cast<const FragData*>(a),
                                     static_cast<const FragData*>(b));
}

}  // namespace

FragDataList::~FragDataList() {
  for (FragData* data = first; data != nullptr;) {
    FragData* next = data->next;
    delete data;
    data = next;
  }
}

// Each return of 0 comes before the first write, so a chain without the needed atoms leaves both
// the record and its own stored measures as they were.
int AnalyseChain(FragData* data, Chain* chain) {
  if (chain->firstAtom == nullptr) return 0;
  const EndAtoms start = FindEndAtoms(chain->firstAtom, true);
  if (ReportMissing(start, "start")) return 0;
  const EndAtoms end = FindEndAtoms(chain->lastAtom, false);
  if (ReportMissing(end, "end")) return 0;
  // An array from an earlier analysis is reused and overwritten. The nothrow form returns null on
  // failure, which leads to the module's own abort message.
  if (!chain->fragVarData) {
    chain->fragVarData.reset(new (std::nothrow) double[kFragmentMeasureCount]);
    if (!chain->fragVarData) AllocationFailed("pChain->fragVarData", "AnalyseChain", 153);
  }
  double* measures = chain->fragVarData.get();
  FragmentGeometry(start.n->coord, start.ca->coord, start.c->coord, end.n->coord, end.ca->coord,
                   end.c->coord, measures);
  if (GetVerbosity() > 2) LogMeasures(chain, measures);
  // The six sample vectors grow together, so later code takes the size of samples[0] as the number
  // of fragments.
  for (int k = 0; k < kFragmentMeasureCount; ++k) data->samples[k].push_back(measures[k]);
  // The length comes from residue numbers, not from counting residues: CA atoms numbered 10 and 16
  // give 7, even when numbers between them are absent.
  CountFragmentLength(data, static_cast<unsigned>(end.ca->resSeq - start.ca->resSeq + 1));
  // State 0 marks older statistics as stale, so the pooled computation works them out again.
  data->state = 0;
  return 1;
}

// Finds the record by a linear search or appends a new one, which stays at the tail until the list
// is sorted. The list owns the new record.
FragData* Position(FragDataList* list, short position) {
  for (FragData* data = list->first; data != nullptr; data = data->next) {
    if (data->position == position) return data;
  }
  FragData* created = new (std::nothrow) FragData(position);
  if (created == nullptr) AllocationFailed("ret", "Position", 352);
  AppendFragData(list, created);
  return created;
}

int AnalyseChainAtPosition(FragDataList* list, Chain* chain) {
  if (chain->firstAtom == nullptr) return 0;
  // The record is found or made before the analysis, so a chain that then fails can leave a record
  // without samples.
  return AnalyseChain(Position(list, chain->firstAtom->resSeq), chain);
}

int AnalyseChainList(FragDataList* list, ChainList* chains, bool useBackground) {
  int analysed = 0;
  for (Chain* chain = chains->firstChain; chain != nullptr; chain = chain->next) {
    if (AnalyseChainAtPosition(list, chain)) analysed = 1;
  }
  SortFragDataList(list);
  // The two branches leave scores on different scales. Against the background a score of 1 means
  // equal spread; against the pool, which stores a mean logarithm, it is 0.
  if (useBackground) {
    ComputeFragDataStatisticsAll(list);
  } else {
    ComputePooledFragDataStatistics(list);
  }
  return analysed;
}

void AnalyseChains(ChainList* chains) {
  for (Chain* chain = chains->firstChain; chain != nullptr; chain = chain->next) {
    // Only the measures stored on each chain are wanted here, so the samples go into a record that
    // is dropped at the end of each pass.
    FragData discarded;
    AnalyseChain(&discarded, chain);
  }
}

void FragmentGeometry(const double ns[3], const double cas[3], const double cs[3],
                      const double ne[3], const double cae[3], const double ce[3], double out[6]) {
  // The vectors follow the path C, N, CA of the first end, then CA, C, N of the last end. The
  // consecutive cross products below are the normals of the planes along that path.
  double b0[3], b1[3], b2[3], b3[3], b4[3];
  Difference3(ns, cs, b0);
  Difference3(cas, ns, b1);
  Difference3(cae, cas, b2);
  Difference3(ce, cae, b3);
  Difference3(ne, ce, b4);
  double p1[3], p2[3], p3[3], p4[3];
  Cross3(b0, b1, p1);
  Cross3(b1, b2, p2);
  Cross3(b2, b3, p3);
  Cross3(b3, b4, p4);
  for (double* p : {p1, p2, p3, p4}) NormaliseIfLong(p);

  // The CA-CA distance must be taken before b2 is normalised, after which its length would be 1.
  out[5] = Length3(b2);
  for (double* b : {b1, b2, b3}) NormaliseIfLong(b);
  // The first two measures are cosines, not angles: N, CA and the far CA on one straight line give
  // 1.
  out[0] = Dot3(b1, b2);
  out[1] = Dot3(b3, b2);
  // Each dihedral takes its sign from the first vector of its three, tested against the second
  // plane normal. Only the sign of that product counts, so b0 can stay unnormalised.
  out[3] = SignedAngle(p1, p2, b0);
  out[2] = SignedAngle(p2, p3, b1);
  out[4] = SignedAngle(p3, p4, b2);
}

// Cosines and the distance are subtracted directly; the three dihedrals are periodic and need
// wrapping, or angles either side of pi would seem almost a full turn apart.
void FragmentSignedDifferences(const double a[6], const double b[6], double out[6]) {
  for (int k : {0, 1, 5}) out[k] = a[k] - b[k];
  for (int k : {2, 3, 4}) out[k] = WrappedDifference(a[k], b[k]);
}

void FragmentDifferences(const double a[6], const double b[6], double out[6]) {
  FragmentSignedDifferences(a, b, out);
  for (int k = 0; k < kFragmentMeasureCount; ++k) out[k] = std::fabs(out[k]);
}

double FragmentScore(const double a[6], const double b[6], unsigned long n) {
  double d[6];
  FragmentDifferences(a, b, d);
  // The differences are absolute, so no term is negative, and identical fragments with n = 0 score
  // 0, which is below the default window. A distance difference of 1 alone adds 2.25646 * ln 2,
  // about 1.564.
  return kWeightDots * SingleLog(1.0 + d[0] + d[1]) +
         kWeightMiddleDihedral * SingleLog(1.0 + d[2]) +
         kWeightEndDihedrals * SingleLog(1.0 + d[3] + d[4]) +
         kWeightDistance * SingleLog(1.0 + d[5]) +
         kWeightSeparation * SingleLog(1.0 + static_cast<double>(n));
}

int FragmentScoreInRange(const double a[6], const double b[6], unsigned long n) {
  const double score = FragmentScore(a, b, n);
  const FragVarState& state = State();
  // A NaN fails both comparisons.
  return score >= state.windowLow && score <= state.windowHigh ? 1 : 0;
}

void SetFragmentScoreWindow(double x, double y) {
  FragVarState& state = State();
  // The limits may be given in either order.
  state.windowLow = x < y ? x : y;
  state.windowHigh = x < y ? y : x;
}

double FragmentScoreWindowLow() { return State().windowLow; }
double FragmentScoreWindowHigh() { return State().windowHigh; }

double BackgroundFragmentSD(int measure, unsigned length) {
  if (measure < 0 || measure >= kFragmentMeasureCount) return 0.0;
  return State().background[BackgroundRow(length)][measure];
}

// An unknown measure is ignored, but a length outside 3..9 is not: setting length 12 changes the
// row that length 9 uses.
void SetBackgroundFragmentSD(int measure, unsigned length, double value) {
  if (measure < 0 || measure >= kFragmentMeasureCount) return;
  State().background[BackgroundRow(length)][measure] = value;
}

void PrintFragmentBackground() {
  const char* hashes = "#####################################";
  std::printf("%s\n# Background variation for fragments\n%s\n", hashes, hashes);
  std::printf("# %-11s   S.D.\n%s\n", "Measure", hashes);
  for (unsigned length = kShortestLength; length <= kLongestLength; ++length) {
    std::printf("[Size %u]\n", length);
    for (int k = 0; k < kFragmentMeasureCount; ++k) {
      std::printf("%-11s = %8.3f\n", kMeasureNames[k], BackgroundFragmentSD(k, length));
    }
  }
}

void MeanAndStandardDeviation(const std::vector<double>& values, double* sd, double* mean) {
  *sd = *mean = 0.0;
  // No samples leave both results at 0, and a single sample gives its own value as mean with a
  // spread of 0.
  if (values.empty()) return;
  SampleSums sums;
  for (double x : values) sums.Add(x);
  *mean = sums.sum / sums.n;
  *sd = sums.SD();
}

void ComputeFragDataStatistics(FragData* data) {
  // A record with fewer than two samples stays at state 1, which keeps it out of the pooled
  // statistics.
  data->state = 1;
  data->score = 0.0;
  for (int k = 0; k < kFragmentMeasureCount; ++k) {
    MeanAndStandardDeviation(data->samples[k], &data->sd[k], &data->mean[k]);
  }
  if (data->samples[0].size() <= 1) {
    for (double& ratio : data->logRatio) ratio = 0.0;
    return;
  }
  const unsigned length = ModalFragmentLength(data);
  double sum = 0.0;
  for (int k = kFragmentMeasureCount - 1; k >= 0; --k) {
    // A measure without spread gives the logarithm of 0, minus infinity, and with positive
    // background values the record's score then becomes 0.
    data->logRatio[k] = std::log(data->sd[k] / BackgroundFragmentSD(k, length));
    sum += data->logRatio[k];
  }
  data->state = 2;
  // The score is the geometric mean of the six spread ratios: three ratios of 2 and three of 1
  // give exp(3 ln 2 / 6), about 1.414.
  data->score = std::exp(sum / 6.0);
}

void ComputeFragDataStatisticsAll(FragDataList* list) {
  for (FragData* data = list->first; data != nullptr; data = data->next) {
    ComputeFragDataStatistics(data);
  }
}

void ComputePooledFragDataStatistics(FragDataList* list) {
  SampleSums pooledSums[kFragmentMeasureCount];
  for (FragData* data = list->first; data != nullptr; data = data->next) {
    // Records already computed keep their mean and spread; only those with new samples are redone.
    // Log ratios and scores are replaced below in either case.
    if (data->state == 0) ComputeFragDataStatistics(data);
    if (data->state != 2) continue;
    for (int k = 0; k < kFragmentMeasureCount; ++k) {
      for (double x : data->samples[k]) pooledSums[k].Add(x);
    }
  }
  // Each record in state 2 has at least two samples, so stopping here means that none qualified
  // and there is no pool to compare with.
  if (pooledSums[0].n < 2.0) return;
  double pooled[kFragmentMeasureCount];
  for (int k = 0; k < kFragmentMeasureCount; ++k) pooled[k] = pooledSums[k].SD();
  for (FragData* data = list->first; data != nullptr; data = data->next) {
    data->score = 0.0;
    if (data->state != 2) continue;
    double total = 0.0;
    for (int k = kFragmentMeasureCount - 1; k >= 0; --k) {
      // No spread in the pool means none in any record of it: the record
      // varies as the pool does, a ratio of 1 (not 0 / 0).
      data->logRatio[k] = pooled[k] > 0.0 ? std::log(data->sd[k] / pooled[k]) : 0.0;
      total += data->logRatio[k];
    }
    // This is the mean logarithm itself, without exp: above 0 the record varies more than the
    // pool, below 0 less.
    data->score = total / 6.0;
  }
}

unsigned ModalFragmentLength(const FragData* data) {
  // The strict comparison keeps the first length met on a tie. With no lengths counted the result
  // is 0, which BackgroundRow maps to the row of length 9.
  unsigned modal = 0, most = 0;
  for (const auto& [length, count] : data->lengthCounts) {
    if (count > most) {
      modal = length;
      most = count;
    }
  }
  return modal;
}

void CountFragmentLength(FragData* data, unsigned length) { ++data->lengthCounts[length]; }

// The list takes ownership, as its destructor deletes the records. Emptiness is judged by first
// alone, so last is not read for an empty list.
void AppendFragData(FragDataList* list, FragData* data) {
  data->next = nullptr;
  if (list->first == nullptr) {
    list->first = data;
  } else {
    list->last->next = data;
  }
  list->last = data;
}

void SortFragDataList(FragDataList* list) {
  // The 0 names the word that holds the next link, so next must stay the first member of FragData.
  list->first =
      static_cast<FragData*>(SortLinkedList(list->first, 0, CompareByPosition, nullptr, nullptr));
  // The sort may put another record at the end, and AppendFragData links through last, so the tail
  // is found again by walking from the head.
  list->last = list->first;
  while (list->last != nullptr && list->last->next != nullptr) list->last = list->last->next;
}

int fragDataByPositionAscending(const FragData* a, const FragData* b) {
  return a->position - b->position;
}

}  // namespace pelorvaine

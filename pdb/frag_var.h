// Fragment variation statistics: six end-to-end measures of a backbone
// fragment, the log-linear score of two fragments' differences with its
// window test, and per-position spreads of the measures over many fragments.
#ifndef PELORVAINE_PDB_FRAG_VAR_H
#define PELORVAINE_PDB_FRAG_VAR_H

#include <cstdint>
#include <map>
#include <vector>

namespace pelorvaine {

class Chain;
class ChainList;

// A fragment's measures, in this order: the dot products N-Ca.Ca-Ca and
// Ca-Ca.Ca-C of unit bond vectors, the pseudo-dihedrals N-Ca-Ca-C,
// C-N-Ca-Ca and Ca-Ca-C-N (radians) and the end-to-end Ca-Ca distance.
constexpr int kFragmentMeasureCount = 6;

// Spread of the measures of the fragments that start at one residue number.
struct FragData {
  FragData() : FragData(0) {}
  explicit FragData(short position) : position(position) {}

  FragData* next = nullptr;  // first word: the list sort relinks it
  // 0 statistics not computed; 1 computed from fewer than two samples; 2
  // complete.
  uint16_t state = 0;
  int16_t position;
  double mean[kFragmentMeasureCount] = {};
  double sd[kFragmentMeasureCount] = {};
  double logRatio[kFragmentMeasureCount] = {};
  double score = 0.0;
  std::vector<double> samples[kFragmentMeasureCount];
  std::map<unsigned, unsigned> lengthCounts;  // fragment length -> fragments
};

// Singly linked list of records; owns them.
struct FragDataList {
  FragDataList() = default;
  ~FragDataList();
  FragDataList(const FragDataList&) = delete;
  FragDataList& operator=(const FragDataList&) = delete;

  FragData* first = nullptr;
  FragData* last = nullptr;
};

// The measures of the chain's first N, CA, C and last N, CA, C atoms into
// the chain's fragVarData (allocated when absent) and data's samples, with
// one more fragment of length end CA number - start CA number + 1; state
// back to 0. 0 with a warning per missing atom, nothing stored.
int AnalyseChain(FragData* data, Chain* chain);
// The record of that position, appended when absent.
FragData* Position(FragDataList* list, short position);
// AnalyseChain on the record of the residue number of the first atom.
int AnalyseChainAtPosition(FragDataList* list, Chain* chain);
// Every chain, then the list sorted and its statistics computed, against
// the background table (useBackground) or against SDs pooled over the
// records. 1 when at least one chain was analysed.
int AnalyseChainList(FragDataList* list, ChainList* chains, bool useBackground);
// Every chain's fragVarData; the samples are not kept.
void AnalyseChains(ChainList* chains);

void FragmentGeometry(const double ns[3], const double cas[3], const double cs[3],
                      const double ne[3], const double cae[3], const double ce[3], double out[6]);
// |a - b| per measure; the dihedral differences wrapped once into [-pi, pi]
// first. The signed form keeps the sign.
void FragmentDifferences(const double a[6], const double b[6], double out[6]);
void FragmentSignedDifferences(const double a[6], const double b[6], double out[6]);

// Log-linear score of the differences between measures a and b with the
// separation term ln(1 + n).
double FragmentScore(const double a[6], const double b[6], unsigned long n);
// 1 when low <= FragmentScore <= high of the window in force, else 0; a
// score that is not a number gives 0.
int FragmentScoreInRange(const double a[6], const double b[6], unsigned long n);
// The process-wide window: [min(x, y), max(x, y)]; [0.03, 11.4701] at start.
void SetFragmentScoreWindow(double x, double y);
double FragmentScoreWindowLow();
double FragmentScoreWindowHigh();

// Background SD of a measure (0..5) for fragments of a length; lengths
// outside 3..9 use length 9. A measure outside 0..5 gives 0.0 and is not
// set.
double BackgroundFragmentSD(int measure, unsigned length);
void SetBackgroundFragmentSD(int measure, unsigned length, double value);
// The background table on standard output.
void PrintFragmentBackground();

// Means and SDs of the samples; with two or more, log ratios against the
// background of the modal length and score exp(mean log ratio), state 2.
void ComputeFragDataStatistics(FragData* data);
void ComputeFragDataStatisticsAll(FragDataList* list);
// Log ratios against SDs pooled over every complete record; score = mean
// log ratio. A measure whose pooled samples are all equal has log ratio 0
// in every record (no record varies more than the pool).
void ComputePooledFragDataStatistics(FragDataList* list);

// Sample mean and SD (0.0 for no values, SD 0.0 for one and for values
// that are all equal).
void MeanAndStandardDeviation(const std::vector<double>& values, double* sd, double* mean);
// The most frequent length, the shortest of equal counts; 0 when none.
unsigned ModalFragmentLength(const FragData* data);
void CountFragmentLength(FragData* data, unsigned length);
void AppendFragData(FragDataList* list, FragData* data);
// Orders the records by position.
void SortFragDataList(FragDataList* list);
int fragDataByPositionAscending(const FragData* a, const FragData* b);

}  // namespace pelorvaine

#endif

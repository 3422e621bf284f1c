// Process-wide state of the comparison engine and the small operations on it.
#include "compare/engine_state.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace pelorvaine {

// Holds one engine state for the whole process and the operations that comparisons share. Options,
// print level and line width are plain globals, while the work area, solution table, superposition
// and reference slots sit in one object reached through State(). A search empties the solution
// table with ResetSolutionTable, sets the current superposition and calls AppendSolution, which
// stores a copy of that superposition in the new entry. Single position records come from a pool
// of their own, and the functions near the end turn an RMSD into a value relative to chance.
MaxSubOptions maxSubOptions;
int engineLevel = 1;
int alignmentLineWidth = 60;

namespace {

constexpr unsigned kPoolBlockRecords = 1024;

// Keeps count <= capacity <= entries.size(). The vector never shrinks on a table reset, so
// capacity, not its size, limits how many solutions may be appended.
struct SolutionTable {
  std::vector<MaxSubSolution> entries;
  unsigned count = 0;
  unsigned capacity = 0;
  // Transforms and pair lists of replaced tables, reused so that a warm
  // search allocates nothing for its solutions.
  std::vector<std::unique_ptr<SuperpositionTransform>> spareTransforms;
  std::vector<std::unique_ptr<SolutionPairList>> spareLists;
};

// The free list runs through the free slots themselves: the first bytes of each hold the pointer
// to the next, so it needs no extra memory.
struct RecordPool {
  void* freeList = nullptr;
  std::vector<void*> blocks;  // never released; kept reachable
};

struct EngineState {
  EngineWorkArea work;
  SolutionTable solutions;
  CurrentSuperposition superposition;
  ReferenceSlot experimentSlot, rmsdReferenceSlot, rmsdTermSlot, maxSubTermSlot;
};

// A function-local static is built on the first call, so code that runs during static
// initialisation can use it too.
EngineState& State() {
  static EngineState state;
  return state;
}

RecordPool& Pool() {
  static RecordPool pool;
  return pool;
}

}  // namespace

void* PositionRecord::operator new(std::size_t size) {
  // A derived class that inherits this operator may ask for another size, which would not fit the
  // fixed slots; operator delete makes the same test so that both sides agree.
  if (size != sizeof(PositionRecord)) return ::operator new(size);
  RecordPool& pool = Pool();
  if (pool.freeList == nullptr) {
    char* block = static_cast<char*>(::operator new(kPoolBlockRecords * sizeof(PositionRecord)));
    pool.blocks.push_back(block);
    // Links slots 1023 down to 1, which leaves slot 1 at the head, so later requests get rising
    // addresses. Slot 0 stays off the list because it is returned to the caller directly; stopping
    // at 1 also keeps the unsigned counter from wrapping.
    for (unsigned i = kPoolBlockRecords - 1; i >= 1; --i) {
      void* slot = block + i * sizeof(PositionRecord);
      *static_cast<void**>(slot) = pool.freeList;
      pool.freeList = slot;
    }
    return block;
  }
  void* slot = pool.freeList;
  pool.freeList = *static_cast<void**>(slot);
  return slot;
}

void PositionRecord::operator delete(void* p, std::size_t size) {
  if (p == nullptr) return;
  if (size != sizeof(PositionRecord)) {
    ::operator delete(p);
    return;
  }
  // The slot goes to the head of the list, so the record freed last is handed out next. Its first
  // bytes are overwritten by the link, and its block is kept.
  RecordPool& pool = Pool();
  *static_cast<void**>(p) = pool.freeList;
  pool.freeList = p;
}

void SetMaxSubOptions(const MaxSubOptions& options) { maxSubOptions = options; }

void SetEngineLevel(int level) { engineLevel = level; }

__attribute__((format(printf, 1, 0))) static void EngineVPrint(const char* format,
                                                                va_list args) {
  EndProgressLine();
  std::vprintf(format, args);
}

void EnginePrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  EngineVPrint(format, args);
  va_end(args);
}

void EngineLevelPrint(int level, const char* format, ...) {
  if (engineLevel <= level) return;
  va_list args;
  va_start(args, format);
  EngineVPrint(format, args);
  va_end(args);
}

void ApplyTransform(const SuperpositionTransform& t, const double in[3], double out[3]) {
  const double* r = t.rotation;
  // All three differences are taken before out is written, which is what lets in and out be the
  // same array. With the identity rotation, prediction centre (1,0,0) and experiment centre
  // (5,0,0), the point (3,0,0) gives dx = 2 and lands on (7,0,0).
  const double dx = in[0] - t.predictionCentre[0];
  const double dy = in[1] - t.predictionCentre[1];
  const double dz = in[2] - t.predictionCentre[2];
  out[0] = r[0] * dx + r[1] * dy + r[2] * dz + t.experimentCentre[0];
  out[1] = r[3] * dx + r[4] * dy + r[5] * dz + t.experimentCentre[1];
  out[2] = r[6] * dx + r[7] * dy + r[8] * dz + t.experimentCentre[2];
}

MaxSubSolution* GetSolution(unsigned i) {
  SolutionTable& table = State().solutions;
  // Tests against count, not the vector's size, as entries beyond count are blank or unused. Index
  // 0 must be caught first, since i - 1 would wrap.
  if (i == 0 || i > table.count) return nullptr;
  return &table.entries[i - 1];
}

unsigned SolutionCount() { return State().solutions.count; }

void ResetSolutionTable(unsigned capacity) {
  SolutionTable& table = State().solutions;
  // Transforms and lists are moved to the spares before the entry is blanked; otherwise the
  // assignment would free them. Clearing a list drops its pairs but keeps its storage for the next
  // search.
  for (MaxSubSolution& entry : table.entries) {
    if (entry.transform) table.spareTransforms.push_back(std::move(entry.transform));
    if (entry.pairs) {
      entry.pairs->clear();
      table.spareLists.push_back(std::move(entry.pairs));
    }
    entry = MaxSubSolution();
  }
  // Growing may move the entries, so pointers from GetSolution or AppendSolution must not be used
  // after a reset. Appending never resizes the vector, so earlier pointers hold until then.
  if (table.entries.size() < capacity) table.entries.resize(capacity);
  table.capacity = capacity;
  table.count = 0;
}

MaxSubSolution* AppendSolution(bool withPairList) {
  SolutionTable& table = State().solutions;
  // After a reset to capacity 3 the fourth append gives null, even if the vector still has 10
  // entries from an earlier search.
  if (table.count >= table.capacity) return nullptr;
  MaxSubSolution& entry = table.entries[table.count++];
  if (!table.spareTransforms.empty()) {
    entry.transform = std::move(table.spareTransforms.back());
    table.spareTransforms.pop_back();
  } else {
    entry.transform = std::make_unique<SuperpositionTransform>();
  }
  // A reused transform still holds old values; this copy overwrites both centres and the whole
  // rotation. The scores and pair counts stay at zero for the caller to fill.
  CopyCurrentSuperposition(entry.transform.get());
  if (withPairList) {
    if (!table.spareLists.empty()) {
      entry.pairs = std::move(table.spareLists.back());
      table.spareLists.pop_back();
    } else {
      entry.pairs = std::make_unique<SolutionPairList>();
    }
  }
  return &entry;
}

CurrentSuperposition& Superposition() { return State().superposition; }

void CopyCurrentSuperposition(SuperpositionTransform* out) {
  const CurrentSuperposition& s = State().superposition;
  for (int i = 0; i < 3; ++i) {
    out->experimentCentre[i] = s.experimentCentre[i];
    out->predictionCentre[i] = s.predictionCentre[i];
  }
  for (int i = 0; i < 9; ++i) out->rotation[i] = s.currentRotation[i];
}

void SetCurrentSuperposition(const SuperpositionTransform& t) {
  CurrentSuperposition& s = State().superposition;
  for (int i = 0; i < 3; ++i) {
    s.experimentCentre[i] = t.experimentCentre[i];
    s.predictionCentre[i] = t.predictionCentre[i];
  }
  for (int i = 0; i < 9; ++i) s.currentRotation[i] = t.rotation[i];
}

void PrintCurrentSuperposition(int level) {
  if (engineLevel <= level) return;
  const CurrentSuperposition& s = State().superposition;
  const double* p = s.predictionCentre;
  const double* e = s.experimentCentre;
  const double* r = s.currentRotation;
  EnginePrint("Center Pred. %10.6f %10.6f %10.6f\n", p[0], p[1], p[2]);
  EnginePrint("Center Exp.  %10.6f %10.6f %10.6f\n", e[0], e[1], e[2]);
  // This is the difference of the centres, which goes with a rotation about the prediction centre.
  // It is not the offset to add after rotating about the origin.
  EnginePrint("Translation  %10.6f %10.6f %10.6f\n", e[0] - p[0], e[1] - p[1], e[2] - p[2]);
  EnginePrint("Rot. Mat.    %10.6f %10.6f %10.6f\n", r[0], r[1], r[2]);
  EnginePrint("             %10.6f %10.6f %10.6f\n", r[3], r[4], r[5]);
  EnginePrint("             %10.6f %10.6f %10.6f\n", r[6], r[7], r[8]);
}

EngineWorkArea& WorkArea() { return State().work; }

void EnsureWorkCapacity(unsigned n) {
  EngineWorkArea& w = State().work;
  // Existing contents survive only when this returns early; growth allocates fresh arrays and
  // copies nothing, and the new double and integer arrays start uninitialised.
  if (w.capacity >= n) return;
  const unsigned c = n + 1;
  w.capacity = c;
  w.experimentX.reset(new double[c]);
  w.experimentY.reset(new double[c]);
  w.experimentZ.reset(new double[c]);
  w.predictionX.reset(new double[c]);
  w.predictionY.reset(new double[c]);
  w.predictionZ.reset(new double[c]);
  w.experimentWork.reset(new PositionRecord[c]);
  w.predictionWork.reset(new PositionRecord[c]);
  w.experimentSubset.reset(new PositionRecord[c]);
  w.predictionSubset.reset(new PositionRecord[c]);
  w.optimisationCopy.reset(new PositionRecord[c]);
  w.savedPartner.reset(new std::int32_t[c]);
  w.savedSelected.reset(new std::int32_t[c]);
}

ReferenceSlot& ExperimentSlot() { return State().experimentSlot; }
ReferenceSlot& RmsdReferenceSlot() { return State().rmsdReferenceSlot; }
ReferenceSlot& RmsdTermSlot() { return State().rmsdTermSlot; }
ReferenceSlot& MaxSubTermSlot() { return State().maxSubTermSlot; }

double ScaleByLengthRatio(double value, unsigned numerator, unsigned denominator) {
  // The casts keep the division out of integer arithmetic: 0.8 with 50 and 100 gives 0.4. The
  // denominator must not be 0.
  return value * static_cast<double>(numerator) / static_cast<double>(denominator);
}

unsigned CountCalphaRecords(const PositionRecord* records, unsigned n) {
  unsigned count = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (records[i].atomIndex == 1) ++count;
  }
  return count;
}

double ExpectedRandomRmsd(double rgA, double rgB, int n) {
  // v is zero or negative for n >= 1, so the exponentials fade with length and c tends to 0.42.
  // Two long chains with radii of 10 thus give sqrt(200 - 84), about 10.8. At n = 1, c is 1.05 and
  // equal radii would put a negative number under the root; RelativeRmsd turns such short inputs
  // away first.
  const double v = static_cast<double>(1 - n);
  const double c = 0.42 + 0.05 * v * std::exp(v / 4.7) + 0.63 * std::exp(v / 37.0);
  return std::sqrt(rgA * rgA + rgB * rgB - 2.0 * rgA * rgB * c);
}

double RandomRmsdSpread(int n) {
  const double v = static_cast<double>(1 - n);
  // Falls from 1.5 at n = 1 towards 0.09 for long chains and stays positive, so it can serve as a
  // divisor.
  return 0.09 + 1.16 * std::exp(v / 1.6) + 0.25 * std::exp(v / 36.0);
}

double RelativeRmsd(double rmsd, double rgA, double rgB, unsigned n, double* zScore) {
  // This path leaves zScore unwritten, so the caller must set it beforehand if it reads it
  // afterwards.
  if (n <= 2 || rmsd == 0.0) return 0.0;
  const int count = static_cast<int>(n);
  // A ratio of 1 means no better than chance and gives a z-score of 0; a closer fit gives a ratio
  // below 1 and a negative z-score.
  const double r = rmsd / ExpectedRandomRmsd(rgA, rgB, count);
  *zScore = (r - 1.0) / RandomRmsdSpread(count);
  return r;
}

void ResetEngineState() {
  maxSubOptions = MaxSubOptions();
  engineLevel = 1;
  alignmentLineWidth = 60;
  EngineState& s = State();
  s.work = EngineWorkArea();
  // Unlike ResetSolutionTable, this also frees the spare transforms and lists. The record pool is
  // left alone, so single records still held elsewhere stay valid.
  s.solutions = SolutionTable();
  s.superposition = CurrentSuperposition();
  s.experimentSlot = ReferenceSlot();
  s.rmsdReferenceSlot = ReferenceSlot();
  s.rmsdTermSlot = ReferenceSlot();
  s.maxSubTermSlot = ReferenceSlot();
}

}  // namespace pelorvaine

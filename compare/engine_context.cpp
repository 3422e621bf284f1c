// The engine context, the calling thread's choice of it and the thin forms
// over it.
#include "compare/engine_context.h"

#include <cstdarg>
#include <cstdio>

#include "compare/pair_kernels.h"
#include "compare/pair_scores.h"

namespace pelorvaine {

namespace {

// Keeps the engine's state in context objects and lets the accessor functions reach the one that
// belongs to the calling thread. Engine() decides which: the context that a UseEngineContext guard
// stored in threadContext, or else the process-wide one below, built on first use and shared by
// the threads that chose none. A setter therefore changes only the context active at the moment of
// the call. Work arrays must be sized with EnsureWorkCapacity before records are staged in them.
EngineContext& ProcessContext() {
  static EngineContext context;
  return context;
}

// Null means that no guard is active. A new thread starts with null even when the thread that
// created it holds a guard.
thread_local EngineContext* threadContext = nullptr;

}  // namespace

// Growth replaces the arrays without copying, so their contents are lost and pointers into them
// dangle. Ensure(100) sets capacity to 101; a later Ensure(101) returns at once, while Ensure(102)
// allocates again.
void EngineWorkArea::Ensure(unsigned n) {
  if (capacity >= n) return;
  const unsigned c = n + 1;
  capacity = c;
  experimentX.reset(new double[c]);
  experimentY.reset(new double[c]);
  experimentZ.reset(new double[c]);
  predictionX.reset(new double[c]);
  predictionY.reset(new double[c]);
  predictionZ.reset(new double[c]);
  experimentWork.reset(new PositionRecord[c]);
  predictionWork.reset(new PositionRecord[c]);
  experimentSubset.reset(new PositionRecord[c]);
  predictionSubset.reset(new PositionRecord[c]);
  optimisationCopy.reset(new PositionRecord[c]);
  savedPartner.reset(new std::int32_t[c]);
  savedSelected.reset(new std::int32_t[c]);
}

EngineContext::EngineContext()
    : search_(std::make_unique<SearchState>()), pairScores_(std::make_unique<PairScoreState>()) {}

// Defaulted here and not in the header, because deleting through unique_ptr needs the complete
// SearchState and PairScoreState, which the header only declares.
EngineContext::~EngineContext() = default;

// The context keeps its address, so guards that chose it stay valid, but references obtained from
// search() or pairScores() die with the objects replaced here.
void EngineContext::Reset() {
  options_ = MaxSubOptions();
  level = 1;
  alignmentLineWidth = 60;
  work = EngineWorkArea();
  solutions = SolutionTable();
  superposition = CurrentSuperposition();
  experimentSlot = ReferenceSlot();
  rmsdReferenceSlot = ReferenceSlot();
  rmsdTermSlot = ReferenceSlot();
  maxSubTermSlot = ReferenceSlot();
  experimentCutOff = 0.0;
  experimentSolutions = 1;
  search_ = std::make_unique<SearchState>();
  pairScores_ = std::make_unique<PairScoreState>();
}

EngineContext& Engine() { return threadContext != nullptr ? *threadContext : ProcessContext(); }

// The old pointer is saved before the body overwrites it, so guards nest: an inner one puts back
// the outer one's context, or null. Guards must end in reverse order on the thread that made them,
// and the context must outlive its guard.
UseEngineContext::UseEngineContext(EngineContext& context) : saved_(threadContext) { threadContext = &context; }

UseEngineContext::~UseEngineContext() { threadContext = saved_; }

const MaxSubOptions& EngineOptions() { return Engine().options(); }
void SetMaxSubOptions(const MaxSubOptions& options) { Engine().Install(options); }
int EngineLevel() { return Engine().level; }
void SetEngineLevel(int level) { Engine().level = level; }
int AlignmentLineWidth() { return Engine().alignmentLineWidth; }
void SetAlignmentLineWidth(int width) { Engine().alignmentLineWidth = width; }

__attribute__((format(printf, 1, 0))) static void EngineVPrint(const char* format, va_list args) {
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
  // The comparison is strict: at engine level 1 a message of level 0 prints and one of level 1
  // does not.
  if (Engine().level <= level) return;
  va_list args;
  va_start(args, format);
  EngineVPrint(format, args);
  va_end(args);
}

MaxSubSolution* GetSolution(unsigned i) { return Engine().solutions.Get(i); }
unsigned SolutionCount() { return Engine().solutions.count(); }
void ResetSolutionTable(unsigned capacity) { Engine().solutions.Reset(capacity); }

MaxSubSolution* AppendSolution(bool withPairList) {
  EngineContext& e = Engine();
  return e.solutions.Append(e.superposition, withPairList);
}

CurrentSuperposition& Superposition() { return Engine().superposition; }
void CopyCurrentSuperposition(SuperpositionTransform* out) { CopySuperposition(Engine().superposition, out); }
void SetCurrentSuperposition(const SuperpositionTransform& t) { CopySuperposition(t, &Engine().superposition); }

void PrintCurrentSuperposition(int level) {
  const EngineContext& e = Engine();
  // Tested once for all six lines, since EnginePrint itself has no level test.
  if (e.level <= level) return;
  const CurrentSuperposition& s = e.superposition;
  const double* p = s.predictionCentre;
  const double* c = s.experimentCentre;
  const double* r = s.currentRotation;
  EnginePrint("Center Pred. %10.6f %10.6f %10.6f\n", p[0], p[1], p[2]);
  EnginePrint("Center Exp.  %10.6f %10.6f %10.6f\n", c[0], c[1], c[2]);
  EnginePrint("Translation  %10.6f %10.6f %10.6f\n", c[0] - p[0], c[1] - p[1], c[2] - p[2]);
  EnginePrint("Rot. Mat.    %10.6f %10.6f %10.6f\n", r[0], r[1], r[2]);
  EnginePrint("             %10.6f %10.6f %10.6f\n", r[3], r[4], r[5]);
  EnginePrint("             %10.6f %10.6f %10.6f\n", r[6], r[7], r[8]);
}

EngineWorkArea& WorkArea() { return Engine().work; }
void EnsureWorkCapacity(unsigned n) { Engine().work.Ensure(n); }

ReferenceSlot& ExperimentSlot() { return Engine().experimentSlot; }
ReferenceSlot& RmsdReferenceSlot() { return Engine().rmsdReferenceSlot; }
ReferenceSlot& RmsdTermSlot() { return Engine().rmsdTermSlot; }
ReferenceSlot& MaxSubTermSlot() { return Engine().maxSubTermSlot; }

void ResetEngineState() { Engine().Reset(); }

}  // namespace pelorvaine

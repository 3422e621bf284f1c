// RasMol scripts "align.rsm" and "super.rsm", and making scripts executable.
#include "tool/rasmol_script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "compare/engine_context.h"
#include "compare/maxsub_search.h"
#include "pdb/chain.h"
#include "pdb/pdb_writer.h"
#include "support/logger.h"
#include "support/output_file.h"

namespace pelorvaine {

namespace {

// Writes RasMol scripts made of commands up to "exit", followed by the atom records that "load
// inline" shows. The align scripts are each written in one call with a file of their own. The
// super script grows over several calls that share one static state: open, one echo per model, the
// trailer with the reference, the moved models, close. Echoes must come before the trailer,
// because it ends the commands. The chain letters set on the way tie the "select" commands to the
// records.
constexpr const char kChainLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// 26, without the string's terminator.
constexpr unsigned kLetterCount = sizeof(kChainLetters) - 1;

constexpr const char* kReferenceColour = "[102,204,255]";
constexpr const char* kPredictionColour = "[204,255,153]";
constexpr const char* kMatchedReferenceColour = "[102,102,255]";
constexpr const char* kMatchedPredictionColour = "[051,255,051]";
constexpr const char* kStars = "***************************************************";

struct SuperScriptState {
  OutputFile file;
  // Survives closing and reopening the script; only ResetSuperScript sets it back to 0.
  int letterCounter = 0;
};

SuperScriptState& Super() {
  static SuperScriptState state;
  return state;
}

void WriteLines(std::ostream& out, std::initializer_list<const char*> lines) {
  for (const char* line : lines) out << line << '\n';
}

// The thick runs of matched residues: a run ends where the residue number
// jumps by more than one.
void WriteResidueRuns(std::ostream& out, Chain& chain, const std::vector<int>& residueIndexes,
                      char letter, const char* colour) {
  const unsigned residueCount = chain.ResidueCount(false);
  bool open = false;
  int first = 0, previous = 0;
  // Captures by reference, so it writes the bounds as they stand at the call; it must run before
  // `first` and `previous` are updated.
  auto closeRun = [&]() {
    out << "select " << first << '-' << previous << ':' << letter << '\n'
        << "colour " << colour << '\n'
        << "backbone 130\n";
  };
  // Residue numbers 5, 6, 7, 10, 11 give the runs 5-7 and 10-11. Indexes outside the chain and
  // residues without atoms are skipped and do not end a run themselves; the next number decides
  // that.
  for (int index : residueIndexes) {
    if (index < 0 || static_cast<unsigned>(index) >= residueCount) continue;
    const Residue* residue = chain.GetResidue(static_cast<unsigned>(index));
    if (!residue || !residue->firstAtom) continue;
    // The script selects by the number in the atom records, which need not equal the index in the
    // chain.
    const int number = residue->firstAtom->resSeq;
    if (!open) {
      first = number;
      open = true;
    } else if (number > previous + 1) {
      closeRun();
      first = number;
    }
    previous = number;
  }
  // The last run has no jump after it to close it; with no usable index nothing is written.
  if (open) closeRun();
}

std::vector<int> ExperimentResidues(const SolutionPairList& pairs) {
  std::vector<int> indexes;
  indexes.reserve(pairs.count());
  for (const SolutionPair& p : pairs.pairs) indexes.push_back(p.experimentResidue);
  return indexes;
}

std::vector<int> PredictionResidues(const SolutionPairList& pairs) {
  std::vector<int> indexes;
  indexes.reserve(pairs.count());
  for (const SolutionPair& p : pairs.pairs) indexes.push_back(p.predictionResidue);
  return indexes;
}

// The chain block with control characters of the file name replaced, as in
// the echo lines.
void WriteChainBlock(std::ostream& out, Chain& chain) {
  char* original = chain.fileName;
  if (!original) {
    out << chain;
    return;
  }
  std::string safe = ScriptLineText(original);
  // The chain borrows the local string only while it is printed. The old pointer must be put back
  // before `safe` goes away, or the chain would keep a dangling name.
  chain.fileName = safe.data();
  out << chain;
  chain.fileName = original;
}

void MoveAtoms(Chain& chain, const SuperpositionTransform& transform) {
  // Overwrites the coordinates in place, so a second call would move the atoms again.
  for (Atom* a = chain.firstAtom; a; a = a->next) ApplyTransform(transform, a->coord, a->coord);
}

void WriteChainEchoes(std::ostream& out, const Chain& experiment, const Chain& prediction) {
  out << "echo Chain 'A' - Experiment : " << ScriptLineText(experiment.fileName) << '\n'
      << "echo Chain 'B' - Prediction : " << ScriptLineText(prediction.fileName) << '\n';
}

// A full disk must not pass for a complete script: 1 when it was written
// whole. Only a complete script is made executable.
int FinishScript(OutputFile& file) {
  if (!file.Close()) return 0;
  // A failed chmod is reported by MakeExecutable but does not change the result: the script still
  // counts as written.
  MakeExecutable(file.path().c_str());
  return 1;
}

// Opens a script for writing; 0 after the failure is reported.
bool OpenScript(OutputFile& file, const char* path) {
  if (file.Open(path)) return true;
  ErrorMsg(0, "Failed to open output file '%s'", path);
  return false;
}

// Copies of the prediction's atoms chosen by outputAtoms, each moved by the
// solution's transform.
void AppendSolutionAtoms(Chain& copy, const Chain& prediction, const MaxSubSolution& solution,
                         long outputAtoms) {
  // The transform must not be null; the caller stops at the first solution without one.
  const SuperpositionTransform& t = *solution.transform;
  auto appendCopy = [&](const Atom* a) {
    // A copy is moved and the prediction keeps its coordinates, so that the next solution's
    // transform starts from the same place.
    Atom* moved = new Atom(*a);
    ApplyTransform(t, moved->coord, moved->coord);
    copy.AppendAtom(moved);
  };
  auto residueIndex = [](const Atom* a) { return a->residue ? static_cast<int>(a->residue->index) : -1; };

  // With matched residues 3, 4 and 8, a value of 2 copies the whole prediction, 1 copies the span
  // 3 to 8 with the gap, and any other value copies just 3, 4 and 8.
  if (outputAtoms == 2) {
    for (const Atom* a = prediction.firstAtom; a; a = a->next) appendCopy(a);
    return;
  }
  if (!solution.pairs || solution.pairs->empty()) return;
  const std::vector<SolutionPair>& pairs = solution.pairs->pairs;
  if (outputAtoms == 1) {
    // The first and last pair serve as the ends of the span, so the pairs must be in ascending
    // order of prediction residue.
    const int from = pairs.front().predictionResidue;
    const int to = pairs.back().predictionResidue;
    const Atom* a = prediction.firstAtom;
    while (a && residueIndex(a) < from) a = a->next;
    for (; a && residueIndex(a) <= to; a = a->next) appendCopy(a);
    return;
  }
  // The cursor moves only forward, which makes this a single pass over the atoms but again needs
  // pairs in ascending order.
  const Atom* cursor = prediction.firstAtom;
  for (const SolutionPair& p : pairs) {
    while (cursor && residueIndex(cursor) != p.predictionResidue) cursor = cursor->next;
    for (; cursor && residueIndex(cursor) == p.predictionResidue; cursor = cursor->next) {
      appendCopy(cursor);
    }
  }
}

// "Iter   Area    MS" table line of solution k: the running sums of the
// scores and the scores themselves.
void PrintSolutionTableLine(unsigned k, const std::vector<double>& scores) {
  if (EngineLevel() <= 4) return;
  if (k == 1) EngineLevelPrint(4, "Iter   Area    MS\n");
  // `area` is the running sum of the scores and `cumulative` the sum of those sums, printed as a
  // mean over k. Scores 0.5 and 0.3 give at k = 2 an area of 0.8 and (0.5 + 0.8) / 2 = 0.65, shown
  // as "0.650 : 0.800 = 0.500 + 0.300".
  double area = 0.0, cumulative = 0.0;
  std::string terms;
  char piece[32];
  for (unsigned i = 0; i < k; ++i) {
    area += scores[i];
    cumulative += area;
    std::snprintf(piece, sizeof(piece), "%s %5.3f", i ? " +" : "", scores[i]);
    terms += piece;
  }
  EngineLevelPrint(4, "%-2d     %5.3f : %5.3f =%s\n", static_cast<int>(k), cumulative / k, area,
                   terms.c_str());
}

}  // namespace

int MakeExecutable(const char* path) {
  // Returns chmod's own result, 0 for success, unlike the script writers, where 1 is success.
  const int result = chmod(path, 0755);
  if (result != 0) ErrorMsg(0, "chmod failed on file '%s', errno = %d\n", path, errno);
  return result;
}

std::string ScriptLineText(const char* text) {
  // A null name becomes an empty text.
  std::string safe = text ? text : "";
  for (char& c : safe) {
    // Without the cast, bytes from 0x80 up could be negative as plain char and count as control
    // characters, which would spoil UTF-8 names. A line feed must go, since the rest of the name
    // would start a new script line: "a\nb" becomes "a?b".
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return safe;
}

int OpenSuperScript(Chain& reference) {
  SuperScriptState& s = Super();
  // A script still open from before is closed here without being made executable.
  s.file.Close();
  if (!OpenScript(s.file, kSuperScriptName)) return 0;
  std::ostream& out = s.file.stream();
  // Must match the "select :0" below, and is set before the trailer writes the reference's
  // records.
  reference.chainID = '0';
  WriteLines(out, {"#!/usr/bin/rasmol -script", "load inline", "select all", "backbone 60",
                        "color group", "select :0", "backbone 130", "color white", "select all",
                        "wireframe off"});
  out << "echo " << kStars << '\n'
      << "echo\n"
      << "echo Chain '0' - Experiment : " << ScriptLineText(reference.fileName) << '\n'
      << "echo\n";
  return 1;
}

void WriteSuperEcho(Chain& model, double score) {
  SuperScriptState& s = Super();
  if (!s.file.is_open()) return;
  // Also labels the model itself, so this call has to precede WriteSuperModel for the records to
  // carry the echoed letter. Letters repeat after 26 models: the 27th is 'A' again.
  model.chainID = kChainLetters[s.letterCounter % kLetterCount];
  ++s.letterCounter;
  s.file.stream() << "echo Chain '" << model.chainID
                  << "' - Prediction : " << ScriptLineText(model.fileName) << "   (" << score
                  << ")\n";
}

void WriteSuperTrailer(Chain& reference) {
  SuperScriptState& s = Super();
  if (!s.file.is_open()) return;
  // RasMol stops reading commands at "exit"; what follows is the inline data, beginning with the
  // reference.
  s.file.stream() << "echo\n"
                  << "echo " << kStars << '\n'
                  << "exit\n";
  WriteChainBlock(s.file.stream(), reference);
}

void WriteSuperModel(Chain& model, const SuperpositionTransform& transform) {
  SuperScriptState& s = Super();
  if (!s.file.is_open()) return;
  // The caller's model stays moved afterwards, but only when a script is open; otherwise it is
  // left untouched.
  MoveAtoms(model, transform);
  WriteChainBlock(s.file.stream(), model);
}

int CloseSuperScript() {
  OutputFile& file = Super().file;
  // No open script gives 0, the same as a failed close.
  if (!file.is_open()) return 0;
  return FinishScript(file);
}

void ResetSuperScript() {
  SuperScriptState& s = Super();
  // Drops the script without making it executable, unlike CloseSuperScript.
  s.file.Close();
  s.letterCounter = 0;
}

int WriteRmsdAlignScript(const char* path, Chain& experiment, Chain& prediction,
                         const SolutionPairList& pairs, const SuperpositionTransform& transform) {
  OutputFile file;
  if (!OpenScript(file, path)) return 0;
  std::ostream& out = file.stream();
  WriteLines(out, {"#!/usr/bin/rasmol -script", "load inline", "select :A"});
  out << "colour " << kReferenceColour << '\n';
  WriteLines(out, {"backbone 60", "select :B"});
  out << "colour " << kPredictionColour << '\n';
  WriteLines(out, {"backbone 60"});
  if (!pairs.empty()) {
    WriteResidueRuns(out, experiment, ExperimentResidues(pairs), 'A', kMatchedReferenceColour);
    WriteResidueRuns(out, prediction, PredictionResidues(pairs), 'B', kMatchedPredictionColour);
  }
  WriteLines(out, {"select all", "wireframe off"});
  out << "echo " << kStars << '\n' << "echo\n";
  WriteChainEchoes(out, experiment, prediction);
  WriteLines(out, {"echo", "echo Sequence dependent model-reference superposition.",
                   "echo Superposition generated from RMSD analysis.",
                   "echo Residues used to obtain superposition are shown in",
                   "echo thick lines with a darker colour.", "echo"});
  out << "echo " << kStars << '\n' << "exit\n";

  // The letters must be in place before the records are written, as the commands above select by
  // :A and :B.
  experiment.chainID = 'A';
  WriteChainBlock(out, experiment);
  // Moves the caller's prediction itself, not a copy, so its original coordinates are lost after
  // this call.
  MoveAtoms(prediction, transform);
  prediction.chainID = 'B';
  WriteChainBlock(out, prediction);
  return FinishScript(file);
}

int WriteMaxSubAlignScript(const char* path, Chain& experiment, Chain& prediction,
                           const std::vector<MaxSubSolution>& found, long outputAtoms) {
  const unsigned solutions = static_cast<unsigned>(found.size());
  EngineLevelPrint(4, "Outputting superposition to file '%s'\n", path);
  std::fflush(stdout);
  OutputFile file;
  if (!OpenScript(file, path)) return 0;
  std::ostream& out = file.stream();
  // Solution k is chain letter k (A is the experiment); later solutions
  // have no letter and are left out of the script.
  unsigned shown = solutions;
  // 'A' is taken by the experiment, which leaves 25 letters: of 30 solutions, 25 are written and 5
  // are left out with a warning.
  if (shown > kLetterCount - 1) {
    shown = kLetterCount - 1;
    WarnMsg(0, "Only the first %u of %u solutions are written to '%s'", shown, solutions, path);
  }
  // Uniform scripts give each prediction the same colour; the others start with RasMol's colouring
  // by chain, so that several solutions can be told apart.
  const bool uniform = outputAtoms == 0 || solutions == 1;

  WriteLines(out, {"#!/usr/bin/rasmol -script", "load inline"});
  if (!uniform) WriteLines(out, {"select all", "colour chain"});
  WriteLines(out, {"select :A", "backbone 60"});
  out << "colour " << kReferenceColour << '\n';

  // 0 stands for an automatic cut-off, which the loop replaces with the one derived from the first
  // solution, so that the echo text names a real distance.
  double cutOff = EngineOptions().distanceCutOff;
  for (unsigned k = 1; k <= shown; ++k) {
    const MaxSubSolution* solution = &found[k - 1];
    const char letter = kChainLetters[k];
    out << "select :" << letter << '\n' << "backbone 60\n";
    if (uniform) out << "colour " << kPredictionColour << '\n';
    if (solution->pairs) {
      // Repeated for each solution, so the experiment ends up with the matched residues of all
      // shown solutions in thick lines.
      WriteResidueRuns(out, experiment, ExperimentResidues(*solution->pairs), 'A',
                       kMatchedReferenceColour);
      WriteResidueRuns(out, prediction, PredictionResidues(*solution->pairs), letter,
                       kMatchedPredictionColour);
    }
    if (k == 1 && cutOff == 0.0) cutOff = AutomaticDistanceCutOff(solution->mappedCount, 0);
  }

  WriteLines(out, {"select all", "wireframe off"});
  out << "echo " << kStars << '\n' << "echo\n";
  WriteChainEchoes(out, experiment, prediction);
  out << "echo\n"
      << "echo Sequence " << (EngineOptions().sequenceIndependent ? "independent" : "dependent")
      << " model-reference superposition.\n"
      << "echo Superposition generated from MaxSub analysis.\n"
      << "echo Only CA atom pairs closer than " << cutOff << " were used\n";
  WriteLines(out, {"echo to obtain this superposition.",
                   "echo Residues used to obtain superposition are shown in",
                   "echo thick lines with a darker colour.", "echo"});
  out << "echo " << kStars << '\n' << "exit\n";

  experiment.chainID = 'A';
  WriteChainBlock(out, experiment);
  // Comes before the loop because AppendSolutionAtoms picks atoms by the residue they are linked
  // to.
  prediction.AssignResidues(true, false);

  std::vector<double> scores;
  for (unsigned k = 1; k <= shown; ++k) {
    const MaxSubSolution* solution = &found[k - 1];
    // Without a transform the atoms cannot be placed, so records and table lines end at this
    // solution.
    if (!solution->transform) break;
    scores.push_back(solution->maxSubScore);
    PrintSolutionTableLine(k, scores);
    // A fresh chain for each solution, with the letter its "select" line used above.
    Chain copy;
    copy.chainID = kChainLetters[k];
    AppendSolutionAtoms(copy, prediction, *solution, outputAtoms);
    out << copy;
  }
  EngineLevelPrint(4, "\n");
  return FinishScript(file);
}

}  // namespace pelorvaine

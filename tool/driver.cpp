// The tool's driver: reads every option at once, settles the run's settings,
// installs the comparison engine's options and runs one of the run modes.
#include "tool/driver.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "compare/engine_context.h"
#include "compare/structure_mapping.h"
#include "support/logger.h"
#include "support/options.h"
#include "tool/list_modes.h"
#include "tool/option_warnings.h"
#include "tool/pairwise_mode.h"
#include "tool/tool_options.h"
#include "tool/usage.h"

namespace pelorvaine {

namespace {

constexpr long kMaxSolutionsCap = 200;
// Passes of the iterative optimisation that -in runs unless -opt says otherwise.
constexpr long kSequenceIndependentOptimisations = 20;

// Contact distances outside this range give no meaningful contacts, and a
// tiny one would make the contact grid enormous.
constexpr double kMinContactDistance = 1.0;
constexpr double kMaxContactDistance = 100.0;
// Superposition and GDT cut-offs: no folded chain spans 1000 angstrom, so a
// larger cut-off only matches every pair and prints unreadable numbers.
constexpr double kMaxCutOff = 1000.0;
// The automatic cut-off is a few angstrom (under 25 even for 10000
// residues); a hundredfold it already matches every pair of a chain.
constexpr double kMaxScaleFactor = 100.0;

constexpr long kInt32Min = INT32_MIN;
constexpr long kInt32Max = INT32_MAX;
constexpr long kUint32Max = UINT32_MAX;

// What the command line asks for beyond the settings that are stored.
struct Requests {
  bool usage = false;    // -h
  bool help = false;     // -help
  bool version = false;  // -V or -version
  bool rmsdKind = false;
  bool gdtKind = false;
  bool urmsdRotation = false;  // -urmsd
  long tmLength = 0;           // -N as given, checked before it is stored
  // WARN texts of the values replaced because they were out of range,
  // shown with the other option warnings once the log file is open.
  std::vector<std::string> replaced;
};

// The numbers an integer option takes, and what replaces one outside them:
// the nearest bound where a larger or smaller number means more or less of
// the same (counts, sizes), the default where the number is a code.
struct IntRange {
  long min;
  long max;
  bool useDefault;
};

void NoteReplacedValue(Requests& requests, const char* name, int argc, char** argv,
                       const char* range, const char* used) {
  char text[256];
  std::snprintf(text, sizeof text, "Value '%s' for option %s is out of range (%s): %s is used",
                OptionValue(name, "", argc, argv), name, range, used);
  requests.replaced.emplace_back(text);
}

// IntOption, and a value outside the range replaced and noted.
long IntInRange(const char* name, long defaultValue, IntRange range, int argc, char** argv,
                Requests& requests) {
  const long value = IntOption(name, defaultValue, argc, argv);
  if (value >= range.min && value <= range.max) return value;
  const long used = range.useDefault ? defaultValue : value < range.min ? range.min : range.max;
  char rangeText[64], usedText[64];
  std::snprintf(rangeText, sizeof rangeText, "%ld to %ld", range.min, range.max);
  std::snprintf(usedText, sizeof usedText, range.useDefault ? "the default %ld" : "%ld", used);
  NoteReplacedValue(requests, name, argc, argv, rangeText, usedText);
  return used;
}

// A clustering threshold: the kind's default when not given (NaN) or given
// below 0, the latter noted.
double SettledThreshold(const char* name, double given, double kindDefault, int argc,
                        char** argv, Requests& requests) {
  if (std::isnan(given)) return kindDefault;
  if (given >= 0.0) return given;
  char usedText[64];
  std::snprintf(usedText, sizeof usedText, "the default %g", kindDefault);
  NoteReplacedValue(requests, name, argc, argv, "0 or more", usedText);
  return kindDefault;
}

// Every option of the command line, in the order of the option table. The
// thresholds come back NaN when not given, so that no typed value stands
// for "not given".
void LookUpOptions(int argc, char** argv, ToolOptions& tool, MaxSubOptions& engine,
                   Requests& requests) {
  const double notGiven = std::numeric_limits<double>::quiet_NaN();
  tool.experimentFile = OptionValue("-e", nullptr, argc, argv);
  tool.predictionFile = OptionValue("-p", nullptr, argc, argv);
  tool.distanceFile = OptionValue("-F", nullptr, argc, argv);
  tool.maxSubFile = OptionValue("-M", nullptr, argc, argv);
  tool.listFile = OptionValue("-l", nullptr, argc, argv);
  tool.resultsFile = OptionValue("-R", nullptr, argc, argv);
  tool.liteResultsFile = OptionValue("-Rl", nullptr, argc, argv);
  tool.urmsdResultsFile = OptionValue("-Ru", nullptr, argc, argv);
  tool.logFile = OptionValue("-log", nullptr, argc, argv);
  tool.initialThreshold = FloatOption("-T", notGiven, argc, argv);
  tool.maxThreshold = FloatOption("-Tm", notGiven, argc, argv);
  tool.thresholdStep = FloatOption("-a", notGiven, argc, argv);
  tool.juryScoreThreshold = FloatOption("-s", 0.2, argc, argv);
  engine.tmScaleFactor = FloatOption("-TSF", engine.tmScaleFactor, argc, argv);
  engine.contactDistance = FloatOption("-dist", engine.contactDistance, argc, argv);
  verbosityLevel = static_cast<int>(
      IntInRange("-L", -1, {kInt32Min, kInt32Max, false}, argc, argv, requests));
  tool.initialClusterSize = IntInRange("-is", 50, {1, kUint32Max, false}, argc, argv, requests);
  tool.minClusterSize = IntInRange("-ms", 5, {1, kUint32Max, false}, argc, argv, requests);
  tool.outputAtoms = IntInRange("-O", 0, {0, 2, true}, argc, argv, requests);
  tool.outputAtomsGiven = HasOption("-O", argc, argv) != 0;
  tool.clusterMethod = ClusterMethodFromNumber(IntOption("-C", 5, argc, argv));
  tool.juryPairThreshold = IntInRange("-P", 20, {0, kInt32Max, false}, argc, argv, requests);
  engine.contactMinSeparation = static_cast<std::int32_t>(IntInRange(
      "-gap", engine.contactMinSeparation, {0, kInt32Max, false}, argc, argv, requests));
  requests.usage = HasOption("-h", argc, argv) != 0;
  requests.version = HasOption("-V", argc, argv) || HasOption("-version", argc, argv);
  tool.allAtoms = HasOption("-all", argc, argv) != 0;
  requests.rmsdKind = HasOption("-rms", argc, argv) || HasOption("-rmsd", argc, argv);
  requests.gdtKind = HasOption("-gdt", argc, argv) != 0;
  if (requests.gdtKind) engine.gdtBase = FloatOption("-gdt", engine.gdtBase, argc, argv);
  requests.help = HasOption("-help", argc, argv) != 0;
  engine.contactScores = HasOption("-contact", argc, argv) != 0;
  tool.printAverages = HasOption("-av", argc, argv) != 0;
  tool.noSort = HasOption("-nosort", argc, argv) != 0;
  if (HasOption("-noscore", argc, argv)) engine.scorePoorAlignments = false;
  if (HasOption("-rankMS", argc, argv)) engine.rankByTm = false;
  tool.backbone = HasOption("-bb", argc, argv) != 0;
  tool.superModels = IntInRange("-super", 0, {0, kUint32Max, false}, argc, argv, requests);
  engine.maxSolutions = static_cast<std::uint32_t>(IntInRange(
      "-i", engine.maxSolutions, {0, kMaxSolutionsCap, false}, argc, argv, requests));
  engine.minSolutionPairs = static_cast<std::uint32_t>(IntInRange(
      "-mP", engine.minSolutionPairs, {0, kUint32Max, false}, argc, argv, requests));
  engine.minSolutionScore = FloatOption("-mS", engine.minSolutionScore, argc, argv);
  engine.rmsdBoundSelection = HasOption("-maxRMSD", argc, argv) != 0;
  engine.dumpSimilarityMatrix = HasOption("-matrix", argc, argv) != 0;
  engine.distanceCutOff = FloatOption("-d", engine.distanceCutOff, argc, argv);
  engine.sequenceIndependent = HasOption("-in", argc, argv) != 0;
  const long passes =
      engine.sequenceIndependent ? kSequenceIndependentOptimisations : engine.maxOptimisations;
  engine.maxOptimisations = static_cast<std::uint32_t>(
      IntInRange("-opt", passes, {0, kUint32Max, false}, argc, argv, requests));
  engine.gapOpen = FloatOption("-open", engine.gapOpen, argc, argv);
  engine.gapExtension = FloatOption("-aff", engine.gapExtension, argc, argv);
  requests.tmLength = IntOption("-N", 0, argc, argv);
  engine.seedHalvings = static_cast<std::int32_t>(IntInRange(
      "-seed", engine.seedHalvings, {kInt32Min, kInt32Max, false}, argc, argv, requests));
  engine.tmSearch = HasOption("-TM", argc, argv) != 0;
  SetAlignmentLineWidth(static_cast<int>(
      IntInRange("-lws", AlignmentLineWidth(), {1, kInt32Max, true}, argc, argv, requests)));
  tool.noAlign = HasOption("-noalign", argc, argv) != 0;
  if (HasOption("-nourmsd", argc, argv)) tool.urmsdWord &= ~1u;

  if (engine.maxSolutions > 1) tool.msiRowKey = true;
  if (!engine.rankByTm) tool.msiRowKey = true;
}

// A file of the positional form must at least open.
void CheckReadable(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) AbendMsg("Failed to read PDB file '%s'", path);
  std::fclose(file);
}

// Usage, help and version exits and the positional form
// "prediction.pdb experiment.pdb [f]".
void DecideEntry(int argc, char** argv, ToolOptions& tool, MaxSubOptions& engine,
                 const Requests& requests) {
  if (!requests.usage && !requests.help && !requests.version)
    RefuseFileOptionsWithoutName(argc, argv);
  const bool usageWanted = requests.usage || requests.help || argc <= 2;
  const bool namedFiles = (tool.experimentFile && tool.predictionFile) || tool.listFile ||
                          tool.maxSubFile || tool.distanceFile;
  if (!usageWanted && !namedFiles) {
    // One of the pair named by its option: the other one is missing, and
    // the option itself is no file of the positional form.
    if (tool.predictionFile)
      AbendMsg("Option -p gives the model '%s', but no reference: add -e <reference file>",
               tool.predictionFile);
    if (tool.experimentFile)
      AbendMsg("Option -e gives the reference '%s', but no model: add -p <model file> or "
               "-l <list file>",
               tool.experimentFile);
    tool.predictionFile = argv[1];
    tool.experimentFile = argv[2];
    tool.positionalWords = 2;
    CheckReadable(tool.predictionFile);
    CheckReadable(tool.experimentFile);
    if (argc >= 4 && IsFloatString(argv[3])) {
      engine.distanceCutOff = std::atof(argv[3]);
      tool.positionalWords = 3;
    }
  }
  if (requests.version) ShowVersion("Pelorvaine", __DATE__, __TIME__);
  if (requests.help) PrintHelp();
  if (usageWanted) PrintUsage();
  InfoMsg(0, "help");
}

// Values that would silently give wrong numbers, or an unusable contact grid.
void RefuseUnusableValues(const MaxSubOptions& engine, const Requests& requests) {
  if (requests.tmLength < 0 || requests.tmLength > static_cast<long>(UINT32_MAX)) {
    AbendMsg("Invalid TM-score normalisation length %ld (-N): give 0 for the experiment's "
             "length, or a positive length",
             requests.tmLength);
  }
  if (!(engine.tmScaleFactor > 0.0 && engine.tmScaleFactor <= kMaxScaleFactor)) {
    AbendMsg("Invalid cut-off scale factor %g (-TSF): give a number above 0, up to %g",
             engine.tmScaleFactor, kMaxScaleFactor);
  }
  // No pair lies closer than a cut-off of 0 or below, and a negative base
  // would be squared into a positive one.
  if (requests.gdtKind && !(engine.gdtBase > 0.0 && engine.gdtBase <= kMaxCutOff)) {
    AbendMsg("Invalid GDT base distance %g (-gdt): give a positive distance, up to %g angstrom",
             engine.gdtBase, kMaxCutOff);
  }
  if (!(engine.distanceCutOff >= 0.0 && engine.distanceCutOff <= kMaxCutOff)) {
    AbendMsg("Invalid distance cut-off %g: give 0 for the automatic cut-off, or a positive "
             "distance up to %g angstrom",
             engine.distanceCutOff, kMaxCutOff);
  }
  if (!(engine.contactDistance >= kMinContactDistance &&
        engine.contactDistance <= kMaxContactDistance)) {
    AbendMsg("Invalid contact distance %g (-dist): give a distance from %g to %g angstrom",
             engine.contactDistance, kMinContactDistance, kMaxContactDistance);
  }
}

// The clustering thresholds of each kind on its own scale: RMSD in
// angstrom, MaxSub as a fraction and GDT in percent, both turned into
// distances (1 - MaxSub, 100 - GDT) before clustering.
struct ClusteringDefaults {
  double initialThreshold, maxThreshold, thresholdStep;
};

ClusteringDefaults DefaultsOfKind(ScoreKind kind) {
  switch (kind) {
    case ScoreKind::kRmsd:
      return {4.0, 8.0, 0.2};
    case ScoreKind::kGdt:
      return {50.0, 80.0, 5.0};
    case ScoreKind::kMaxSub:
      break;
  }
  return {0.5, 0.8, 0.05};
}

// Settings that depend on the score kind and the other options.
void DeriveSettings(int argc, char** argv, ToolOptions& tool, MaxSubOptions& engine,
                    Requests& requests) {
  RefuseUnusableValues(engine, requests);
  engine.tmLength = static_cast<std::uint32_t>(requests.tmLength);

  // A distance file holds distances unless -gdt says it holds the GDT
  // values of a GDT run.
  if (requests.rmsdKind || (tool.distanceFile && !requests.gdtKind)) {
    tool.kind = ScoreKind::kRmsd;
  } else if (requests.gdtKind) {
    tool.kind = ScoreKind::kGdt;
  }
  const ClusteringDefaults defaults = DefaultsOfKind(tool.kind);
  tool.initialThreshold = SettledThreshold("-T", tool.initialThreshold,
                                           defaults.initialThreshold, argc, argv, requests);
  tool.maxThreshold =
      SettledThreshold("-Tm", tool.maxThreshold, defaults.maxThreshold, argc, argv, requests);
  tool.thresholdStep =
      SettledThreshold("-a", tool.thresholdStep, defaults.thresholdStep, argc, argv, requests);

  if (tool.allAtoms) {
    tool.readOptions = kReadModelAllAtoms;
  } else if (engine.contactScores || engine.sequenceIndependent) {
    tool.readOptions = kReadModelBackbone;
  } else {
    tool.readOptions = kReadModelCalpha;
  }
  if (HasOption("-urmsd", argc, argv)) tool.urmsdWord |= 2u;

  tool.contactScores = engine.contactScores != 0;
  tool.contactDistance = engine.contactDistance;
  tool.contactMinSeparation = engine.contactMinSeparation;

  if (verbosityLevel < 1) verbosityLevel = 1;
  SetMaxSubOptions(engine);
  if (tool.logFile) {
    SetProgramName(argv[0]);
    OpenLogFile(tool.logFile);
  }
}

}  // namespace

int RunTool(int argc, char** argv) {
  MaxSubOptions engine = DefaultRunOptions();
  if (argc < 2) PrintShortUsage();

  ToolOptions tool;
  Requests requests;
  LookUpOptions(argc, argv, tool, engine, requests);
  DecideEntry(argc, argv, tool, engine, requests);
  DeriveSettings(argc, argv, tool, engine, requests);
  WarnAboutIneffectiveOptions(argc, argv, tool, requests.replaced);

  const bool listOrFile = tool.distanceFile || tool.maxSubFile || tool.listFile;
  int status = listOrFile ? RunListOrFileMode(tool) : RunPairwiseMode(tool);
  EndProgressLine();
  // A -matrix dump that could not be written is requested output lost.
  if (const char* failed = FailedSimilarityDump()) {
    ErrorMsg(0, "Failed to write output file '%s'", failed);
    status = 1;
  }
  // With -log the results go to the log file: a full disk loses them there.
  if (tool.logFile && !CloseLogFile()) {
    ErrorMsg(0, "Failed to write output file '%s'", tool.logFile);
    return 1;
  }
  // Results lost on a full disk or a closed stream are no completed run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    AbendMsg("Failed to write the results to standard output");
  }
  return status;
}

}  // namespace pelorvaine

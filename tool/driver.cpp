// The tool's driver: reads every option at once, settles the run's settings,
// installs the comparison engine's options and runs one of the run modes.
#include "tool/driver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

constexpr unsigned kMaxSolutionsCap = 200;
// Passes of the iterative optimisation that -in runs unless -opt says otherwise.
constexpr long kSequenceIndependentOptimisations = 20;

// Contact distances outside this range give no meaningful contacts, and a
// tiny one would make the contact grid enormous.
constexpr double kMinContactDistance = 1.0;
constexpr double kMaxContactDistance = 100.0;

// What the command line asks for beyond the settings that are stored.
struct Requests {
  bool usage = false;    // -h
  bool help = false;     // -help
  bool version = false;  // -V or -version
  bool rmsdKind = false;
  bool gdtKind = false;
  bool urmsdRotation = false;  // -urmsd
  long tmLength = 0;           // -N as given, checked before it is stored
};

// Every option of the command line, in the order of the option table.
void LookUpOptions(int argc, char** argv, ToolOptions& tool, MaxSubOptions& engine,
                   Requests& requests) {
  tool.experimentFile = OptionValue("-e", nullptr, argc, argv);
  tool.predictionFile = OptionValue("-p", nullptr, argc, argv);
  tool.distanceFile = OptionValue("-F", nullptr, argc, argv);
  tool.maxSubFile = OptionValue("-M", nullptr, argc, argv);
  tool.listFile = OptionValue("-l", nullptr, argc, argv);
  tool.resultsFile = OptionValue("-R", nullptr, argc, argv);
  tool.liteResultsFile = OptionValue("-Rl", nullptr, argc, argv);
  tool.urmsdResultsFile = OptionValue("-Ru", nullptr, argc, argv);
  tool.logFile = OptionValue("-log", nullptr, argc, argv);
  tool.initialThreshold = FloatOption("-T", -1.0, argc, argv);
  tool.maxThreshold = FloatOption("-Tm", -1.0, argc, argv);
  tool.thresholdStep = FloatOption("-a", -1.0, argc, argv);
  tool.juryScoreThreshold = FloatOption("-s", 0.2, argc, argv);
  engine.tmScaleFactor = FloatOption("-TSF", engine.tmScaleFactor, argc, argv);
  engine.contactDistance = FloatOption("-dist", engine.contactDistance, argc, argv);
  verbosityLevel = static_cast<int>(IntOption("-L", -1, argc, argv));
  tool.initialClusterSize = IntOption("-is", 50, argc, argv);
  tool.minClusterSize = IntOption("-ms", 5, argc, argv);
  tool.outputAtoms = IntOption("-O", 0, argc, argv);
  tool.outputAtomsGiven = HasOption("-O", argc, argv) != 0;
  tool.clusterMethod = ClusterMethodFromNumber(IntOption("-C", 5, argc, argv));
  tool.juryPairThreshold = IntOption("-P", 20, argc, argv);
  engine.contactMinSeparation = static_cast<std::int32_t>(IntOption("-gap", engine.contactMinSeparation, argc, argv));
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
  tool.superModels = IntOption("-super", 0, argc, argv);
  engine.maxSolutions = static_cast<std::uint32_t>(IntOption("-i", engine.maxSolutions, argc, argv));
  engine.minSolutionPairs = static_cast<std::uint32_t>(IntOption("-mP", engine.minSolutionPairs, argc, argv));
  engine.minSolutionScore = FloatOption("-mS", engine.minSolutionScore, argc, argv);
  engine.rmsdBoundSelection = HasOption("-maxRMSD", argc, argv) != 0;
  engine.dumpSimilarityMatrix = HasOption("-matrix", argc, argv) != 0;
  engine.distanceCutOff = FloatOption("-d", engine.distanceCutOff, argc, argv);
  engine.sequenceIndependent = HasOption("-in", argc, argv) != 0;
  engine.maxOptimisations = static_cast<std::uint32_t>(
      IntOption("-opt", engine.sequenceIndependent ? kSequenceIndependentOptimisations : engine.maxOptimisations, argc, argv));
  engine.gapOpen = FloatOption("-open", engine.gapOpen, argc, argv);
  engine.gapExtension = FloatOption("-aff", engine.gapExtension, argc, argv);
  requests.tmLength = IntOption("-N", 0, argc, argv);
  engine.seedHalvings = static_cast<std::int32_t>(IntOption("-seed", engine.seedHalvings, argc, argv));
  engine.tmSearch = HasOption("-TM", argc, argv) != 0;
  SetAlignmentLineWidth(static_cast<int>(IntOption("-lws", AlignmentLineWidth(), argc, argv)));
  tool.noAlign = HasOption("-noalign", argc, argv) != 0;
  if (HasOption("-nourmsd", argc, argv)) tool.urmsdWord &= ~1u;

  // A negative count compares as a large unsigned number and is capped too.
  if (engine.maxSolutions > 1) {
    if (engine.maxSolutions > kMaxSolutionsCap) engine.maxSolutions = kMaxSolutionsCap;
    tool.msiRowKey = true;
  }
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
  const bool usageWanted = requests.usage || requests.help || argc <= 2;
  const bool namedFiles = (tool.experimentFile && tool.predictionFile) || tool.listFile ||
                          tool.maxSubFile || tool.distanceFile;
  if (!usageWanted && !namedFiles) {
    tool.predictionFile = argv[1];
    tool.experimentFile = argv[2];
    CheckReadable(tool.predictionFile);
    CheckReadable(tool.experimentFile);
    if (argc >= 4 && IsFloatString(argv[3])) engine.distanceCutOff = std::atof(argv[3]);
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
  if (!(engine.tmScaleFactor > 0.0)) {
    AbendMsg("Invalid cut-off scale factor %g (-TSF): give a number above 0",
             engine.tmScaleFactor);
  }
  // No pair lies closer than a cut-off of 0 or below, and a negative base
  // would be squared into a positive one.
  if (requests.gdtKind && !(engine.gdtBase > 0.0)) {
    AbendMsg("Invalid GDT base distance %g (-gdt): give a positive distance", engine.gdtBase);
  }
  if (!(engine.distanceCutOff >= 0.0)) {
    AbendMsg("Invalid distance cut-off %g: give 0 for the automatic cut-off, or a positive "
             "distance",
             engine.distanceCutOff);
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
                    const Requests& requests) {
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
  if (tool.initialThreshold < 0.0) tool.initialThreshold = defaults.initialThreshold;
  if (tool.maxThreshold < 0.0) tool.maxThreshold = defaults.maxThreshold;
  if (tool.thresholdStep < 0.0) tool.thresholdStep = defaults.thresholdStep;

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
  WarnAboutIneffectiveOptions(argc, argv, tool);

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

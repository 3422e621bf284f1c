// The list and file modes: -F, -M, one reference against a list, and all
// against all, with their result tables, files, 3D-Jury scores and clusters.
#include "tool/list_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cluster/jury.h"
#include "cluster/threshold_clustering.h"
#include "compare/all_against_all.h"
#include "compare/contacts.h"
#include "compare/engine_context.h"
#include "compare/pair_scores.h"
#include "compare/relative_rmsd.h"
#include "compare/residue_mapping.h"
#include "pdb/chain.h"
#include "pdb/chain_check.h"
#include "pdb/containers.h"
#include "pdb/grid.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"
#include "tool/distance_file.h"
#include "tool/maxsub_file.h"
#include "tool/rasmol_script.h"
#include "tool/stopwatch.h"
#include "tool/superposition_spool.h"

namespace pelorvaine {

namespace {

const char kRule[] = "======================================";
// Side-chain reference atoms (C-beta, C-alpha of glycine) stand for their
// residues in the contact lists.
constexpr AtomFlags kContactAtoms = kFlagSideChainRef;

// Gives an empty string for a null chain or a chain without a file name, so the result of
// FindByNumber can go straight into strlen and the %s conversions below.
const char* NameOf(const Chain* chain) {
  return chain != nullptr && chain->fileName != nullptr ? chain->fileName : "";
}

// Counts how often n can be divided by ten before it drops below 10: 1234 goes to 123, 12 and 1,
// which gives 4. Zero counts as one digit. The callers use the result as a %*d field width.
int DecimalDigits(unsigned long n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// The width that lines up the text after the file names in the result lines. An empty list, or one
// without file names, gives 0, which printf takes as no padding.
int LongestFileName(const ChainList& list) {
  std::size_t longest = 0;
  for (const Chain* c = list.firstChain; c != nullptr; c = c->next)
    longest = std::max(longest, std::strlen(NameOf(c)));
  return static_cast<int>(longest);
}

// URMSD relative to its random expectation for that many pairs.
double RelativeUrmsd(double urmsd, unsigned pairs) {
  // With 100 pairs the divisor is sqrt(2 - 2.84 / 10) = 1.31, and it rises towards sqrt(2) as the
  // pairs increase. The root's argument is positive from three pairs upward.
  return urmsd / std::sqrt(2.0 - 2.84 / std::sqrt(static_cast<double>(pairs)));
}

// maxValue tells the clustering which scale the matrix is on: 0.0 for distances, 100.0 for GDT and
// 1.0 for MaxSub. The matrix is handed over as writable, so callers print and save what they need
// from it first. The cluster numbers and their count are dropped on return.
void ClusterWithOptions(const ToolOptions& tool, ScoreMatrix* scores, const IdList& ids,
                        double maxValue, const ChainList* models) {
  std::vector<int> clusterIds;
  int clusterCount = 0;
  ClusterScores(scores, &ids, &clusterIds, tool.initialThreshold, tool.maxThreshold,
                tool.thresholdStep, static_cast<unsigned>(tool.initialClusterSize),
                static_cast<unsigned>(tool.minClusterSize), &clusterCount,
                tool.clusterMethod, maxValue, models);
}

// Ranks are counted in the order in which JuryScores returns its records; nothing is sorted here.
// The scores and pairs must come from the same run as ids, since a record is tied to its model
// only by its matrix position.
void PrintJuryTable(const ToolOptions& tool, const ScoreMatrix& scores, const PairMatrix& pairs,
                    const IdList& ids, const ChainList& models) {
  const std::vector<JuryRecord> records = JuryScores(scores, pairs, tool.juryScoreThreshold,
                                                     static_cast<unsigned>(tool.juryPairThreshold));
  InfoMsg(0, "%s", kRule);
  InfoMsg(0, "3Djury (Threshold: >%6d pairs @ >%6.3f)", static_cast<int>(tool.juryPairThreshold),
          tool.juryScoreThreshold);
  InfoMsg(0, "%s", kRule);
  InfoMsg(0, "%-7s  %-7s  %-7s     %s", "Rank", "Model", "Pairs", "File");
  int rank = 0;
  for (const JuryRecord& r : records) {
    // A record holds a position in the matrix, not a chain number; ids translates it before the
    // model is looked up in the list.
    const int id = ids[r.index];
    InfoMsg(0, "%5d :  %7d  %7ld       %s", ++rank, id, static_cast<long>(r.score),
            NameOf(models.FindByNumber(static_cast<unsigned long>(id))));
  }
}

// The read word and the list of the list modes.
struct ListRead {
  // The final read word, kept beside the list so that the reference is read with the same atoms as
  // the models it is compared with.
  unsigned word;
  std::unique_ptr<ChainList> list;
};

// Builds the read word from the tool's settings, reads the models into a new list and returns
// both. The callers rely on at least one model being present, which is why an empty result ends in
// AbendMsg.
ListRead ReadModelList(const ToolOptions& tool) {
  SetEngineLevel(verbosityLevel);
  ListRead read{tool.readOptions, std::make_unique<ChainList>()};
  // The contact lists are built on side-chain reference atoms, so the C-beta atoms must be read
  // along with the backbone. This and the next two conditions only add bits to the word and never
  // remove what readOptions asked for.
  if (tool.contactScores) read.word |= kReadBackboneAndCB;
  if (tool.kind == ScoreKind::kRmsd && tool.backbone) read.word |= kReadBackboneAndCB;
  if (tool.kind == ScoreKind::kMaxSub && tool.allAtoms) read.word |= kReadAllAtoms;
  unsigned counter = 0;
  // The return value tells whether any model was read, while counter tells how many entries were
  // tried. A list naming three unreadable models therefore gives 0 with counter at 3 and gets the
  // second message.
  if (ReadChainListFile(tool.listFile, *read.list, counter, read.word, nullptr, 0, 1) == 0) {
    // Without entries the reader has said why (no file, no model named).
    if (counter == 0) AbendMsg("Failed to read PDB list file '%s'", tool.listFile);
    AbendMsg("Failed to read PDB list file '%s': none of its %u models could be read",
             tool.listFile, counter);
  }
  InfoMsg(0,
          tool.kind == ScoreKind::kMaxSub ? "Successfully read %d Chain structures"
                                          : "Successfully read %d PDB structures",
          static_cast<int>(read.list->count));
  EndProgressLine();
  return read;
}

// Rows of a one-against-list run, one per model in reverse list order, with
// a transform each when the best models go to "super.rsm".
struct ResultRows {
  std::vector<ListResultRow> rows;
  // Each row points to its element here, so this vector must not be resized once the pointers are
  // set. Returning ResultRows by value is fine, as a moved vector keeps its buffer.
  std::vector<SuperpositionTransform> transforms;
  // Number of best models to write to the script, at most the number of models in the list. Zero
  // also means that no script was opened, and the later steps test it for that.
  unsigned superModels = 0;
};

// Sizes the rows and, if a script is wanted, opens it with the reference. The request is cut down
// to the list: -super 10 with four models gives 4. A run that passes script as false ignores
// -super, and its rows get no transform pointer from here.
ResultRows MakeRows(const ToolOptions& tool, ChainList& list, Chain* reference, bool script) {
  ResultRows r;
  r.rows.resize(list.count);
  r.superModels = static_cast<unsigned>(tool.superModels);
  if (r.superModels > list.count) r.superModels = list.count;
  if (!script) r.superModels = 0;
  if (r.superModels > 0) {
    OpenSuperScript(*reference);  // a failure is reported now and counted at the close
    // Every model gets a transform, not just superModels of them, because the best ones are known
    // only after all have been scored and sorted.
    r.transforms.resize(list.count);
    for (std::size_t k = 0; k < r.rows.size(); ++k) r.rows[k].transform = &r.transforms[k];
  }
  return r;
}

// Announces the run, makes the rows and fills them in a timed loop over the
// models from the last to the first: score(row, model) fills one row.
template <typename Score>
ResultRows ScoreAgainstList(const ToolOptions& tool, ChainList& list, Chain* reference, bool script,
                            Score&& score) {
  InfoMsg(0, "Processing PDB %s vs. List %s", tool.experimentFile, tool.listFile);
  ResultRows r = MakeRows(tool, list, reference, script);
  StartStopwatch();
  std::size_t k = 0;
  for (Chain* model = list.lastChain; model != nullptr; model = model->prev, ++k) {
    // The row keeps the chain number because sorting breaks the link between row index and list
    // position; later steps find the model again through this number.
    r.rows[k].model = model->chainNumber;
    score(r.rows[k], *model);
  }
  ReportCpuTime();
  return r;
}

// Without sorting the rows stay in reverse list order, and the script then simply takes the first
// superModels of them as its best. A row carries its transform pointer along when it moves, so it
// keeps the superposition of its own model. qsort is not stable, so rows with equal keys may end
// up in any order.
void SortRows(const ToolOptions& tool, ResultRows* r, bool ascending) {
  if (tool.noSort || r->rows.size() < 2) return;
  std::qsort(r->rows.data(), r->rows.size(), sizeof(ListResultRow),
             ascending ? resultRowsByScoreAscending : resultRowsByScoreDescending);
}

// The echo lines of the best models, best first, then the reference.
void WriteScriptHead(const ResultRows& r, ChainList& list, Chain* reference) {
  // Must run after SortRows, since it takes the first rows as the best, and before PrintRows,
  // which adds the models and closes the script.
  if (r.superModels == 0) return;
  for (unsigned k = 0; k < r.superModels; ++k)
    if (Chain* model = list.FindByNumber(r.rows[k].model)) WriteSuperEcho(*model, r.rows[k].key);
  WriteSuperTrailer(*reference);
}

// Prints the rows from the last to the first, ranks counting down to 1, and
// after each of the best models writes it to the script; 1 when the script
// asked for could not be written.
template <typename PrintRow>
int PrintRows(const ResultRows& r, ChainList& list, PrintRow&& printRow) {
  // Signed on purpose: the loop below counts down and ends when k falls to -1, which an unsigned
  // index could never do. With no rows the loop is skipped.
  const int count = static_cast<int>(r.rows.size());
  const int width = DecimalDigits(static_cast<unsigned long>(count));
  const int nameWidth = LongestFileName(list);
  for (int k = count - 1; k >= 0; --k) {
    const ListResultRow& row = r.rows[k];
    Chain* model = list.FindByNumber(row.model);
    printRow(row, width, k + 1, nameWidth, NameOf(model));
    // With 50 rows and superModels at 3 this holds for k = 2, 1 and 0, so the models go to the
    // script in the order of ranks 3, 2, 1, just after their result lines.
    if (static_cast<unsigned>(k) < r.superModels && model != nullptr && row.transform != nullptr)
      WriteSuperModel(*model, *row.transform);
  }
  if (r.superModels > 0 && CloseSuperScript() == 0) return 1;
  return 0;
}

// The chain returned belongs to the caller, which has to delete it; RunOneAgainstListMode puts it
// into a unique_ptr at once.
Chain* ReadReference(const ToolOptions& tool, unsigned word) {
  Chain* reference = nullptr;
  if (ReadChainFile(tool.experimentFile, reference, word, nullptr, 0, 1) == 0 ||
      reference == nullptr)
    AbendMsg("Failed to read PDB file '%s'", tool.experimentFile);
  return reference;
}

// Fits each model to the reference, sorts by RMSD with the lowest first and prints one line per
// model. All values that need the model's coordinates are stored in the row while scoring, because
// the print step receives only the row and the file name.
int RmsdAgainstList(const ToolOptions& tool, ChainList& list, Chain* reference) {
  const bool backbone = tool.backbone;
  // Must come before the scoring loop: RmsdVsReference is given only the model and compares it
  // with the reference set here.
  SetRmsdReference(*reference, backbone);
  const double referenceRg = CalphaRadiusOfGyration(*reference);
  // The reference's contacts come from a neighbour grid alone; its
  // ChainDist indexes no atom, as a pair-distance cache would take memory
  // quadratic in the chain's length.
  ChainDist referenceDist(reference, nullptr);
  ContactList referenceContacts;
  if (tool.contactScores) {
    BuildChainContactList(referenceContacts, reference, tool.contactDistance,
                          tool.contactMinSeparation, false, kContactAtoms);
  }
  ResultRows r =
      ScoreAgainstList(tool, list, reference, true, [&](ListResultRow& row, Chain& model) {
        unsigned pairs = 0;
        double urmsd = 0.0;
        const double rmsd =
            RmsdVsReference(model, &pairs, &urmsd, backbone, tool.urmsdWord, row.transform);
        // A failed fit ranks after every model that was fitted.
        row.key = rmsd < 0.0 ? 1000.0 : rmsd;
        row.pairs = static_cast<std::int32_t>(pairs);
        row.valueE = urmsd;
        // The contact fields are filled only under this flag, and the print step tests the same
        // flag before it shows them.
        if (tool.contactScores) {
          unsigned matched = 0, total = 0;
          row.valueA = NativeContactsVsReference(referenceDist, &referenceContacts, &model,
                                                 &matched, &total, tool.contactDistance,
                                                 tool.contactMinSeparation, kContactAtoms);
          row.countA = static_cast<std::int32_t>(matched);
          row.countB = static_cast<std::int32_t>(total);
        }
        // Kept for the print step, where RelativeRmsd needs it together with the reference's
        // radius, which is computed just once above.
        row.radiusOfGyration = CalphaRadiusOfGyration(model);
      });

  SortRows(tool, &r, true);
  WriteScriptHead(r, list, reference);
  const char* referenceName = NameOf(reference);
  return PrintRows(
      r, list,
      [&](const ListResultRow& row, int width, int rank, int nameWidth, const char* modelName) {
        double zScore = 0.0;
        const unsigned pairs = static_cast<unsigned>(row.pairs);
        const double relative =
            RelativeRmsd(row.key, referenceRg, row.radiusOfGyration, pairs, &zScore);
        const double relativeUrmsd = RelativeUrmsd(row.valueE, pairs);
        if (tool.contactScores)
          InfoMsg(0,
                  "%*d. %-s vs. %-*s   RMSD=%6.3f (Pairs=%4d, rRMSD=%5.3f (%6.2f)), URMSD=%6.3f "
                  "(rURMSD=%5.3f). NC=%6.2f%% (%d/%d)",
                  width, rank, referenceName, nameWidth, modelName, row.key, row.pairs, relative,
                  zScore, row.valueE, relativeUrmsd, row.valueA, row.countA, row.countB);
        else
          InfoMsg(0,
                  "%*d. %-s vs. %-*s   RMSD=%6.3f (Pairs=%4d, rRMSD=%5.3f (%6.2f)), URMSD=%6.3f "
                  "(rURMSD=%5.3f)",
                  width, rank, referenceName, nameWidth, modelName, row.key, row.pairs, relative,
                  zScore, row.valueE, relativeUrmsd);
      });
}

// Scores by GDT alone, so the rows are sorted with the highest first. No script is written in this
// mode, as the scoring yields no superposition.
int GdtAgainstList(const ToolOptions& tool, ChainList& list, Chain* reference) {
  ResultRows r = ScoreAgainstList(
      tool, list, reference, false,
      [&](ListResultRow& row, Chain& model) { row.key = GdtOfChains(*reference, model); });
  SortRows(tool, &r, false);
  const char* referenceName = NameOf(reference);
  return PrintRows(
      r, list,
      [&](const ListResultRow& row, int width, int rank, int nameWidth, const char* modelName) {
        InfoMsg(0, "%*d. %-s vs. %-*s   GDT=%7.3f", width, rank, referenceName, nameWidth,
                modelName, row.key);
      });
}

// The row's general fields hold RMSD in valueA, TM in valueB, MaxSub in valueC and MSI in valueD;
// the print step must read them in the same way. The highest key comes first.
int MaxSubAgainstList(const ToolOptions& tool, ChainList& list, Chain* reference) {
  // Sets the reference for the whole loop, since MaxSubVsExperiment receives only the model. The
  // cut-off and solution limit come from the engine's options, which the driver has installed by
  // then.
  SetExperiment(*reference, EngineOptions().distanceCutOff, EngineOptions().maxSolutions);
  ResultRows r =
      ScoreAgainstList(tool, list, reference, true, [&](ListResultRow& row, Chain& model) {
        double rmsd = 0.0, tm = 0.0, msi = 0.0;
        unsigned pairs = 0;
        row.valueC = MaxSubVsExperiment(model, &rmsd, &pairs, &tm, &row.countC, &row.countD, &msi,
                                        row.transform);
        row.valueA = rmsd;
        row.pairs = static_cast<std::int32_t>(pairs);
        row.valueB = tm;
        row.valueD = msi;
        // The driver sets msiRowKey when more than one solution is allowed or -rankMS is given.
        // The key decides the order and goes into the script's echo lines, while the printed line
        // shows both values in either case.
        row.key = tool.msiRowKey ? msi : tm;
      });
  SortRows(tool, &r, false);
  WriteScriptHead(r, list, reference);
  const char* referenceName = NameOf(reference);
  return PrintRows(
      r, list,
      [&](const ListResultRow& row, int width, int rank, int nameWidth, const char* modelName) {
        InfoMsg(0, "%*d. %-s vs. %-*s  Pairs=%4d, RMSD=%6.3f, MaxSub=%5.3f, TM=%5.3f, MSI=%4.3f",
                width, rank, referenceName, nameWidth, modelName, row.pairs, row.valueA, row.valueC,
                row.valueB, row.valueD);
      });
}

// Pair lines of the all-against-all tables print at level 1 (shown with -L 2
// or more); nothing is formatted for them otherwise.
bool PairLinesShown() {
  return 1 < verbosityLevel;
}

// Turns matrix positions into file names for the pair lines. It holds references to ids and list,
// so it must not outlive them.
struct PairLineNames {
  const IdList& ids;
  const ChainList& list;
  int width;
  int nameWidth;
  const char* Name(std::uint32_t k) const {
    return NameOf(list.FindByNumber(static_cast<unsigned long>(ids[k])));
  }
};

// Compares all pairs, then makes one pass over them that marks failures, adds up the average and
// prints the pair lines. The files and the clustering come after that pass, so both see the
// replaced values of failed pairs.
int RmsdAllAgainstAll(const ToolOptions& tool, ChainList& list) {
  InfoMsg(0, "All vs. All RMSD");
  ScoreMatrix rmsd, urmsd;
  PairMatrix pairs;
  IdList ids;
  StartStopwatch();
  AllVsAllRmsd(list, &rmsd, &ids, &pairs, &urmsd, tool.backbone, tool.urmsdWord);
  ReportCpuTime();
  const std::uint32_t n = rmsd.rows;
  std::vector<double> radius;
  radius.reserve(n);
  for (std::uint32_t k = 0; k < n; ++k) {
    Chain* chain = list.FindByNumber(static_cast<unsigned long>(ids[k]));
    // The 0.0 for a chain that is not found keeps radius in step with the matrix positions, by
    // which it is indexed below.
    radius.push_back(chain != nullptr ? CalphaRadiusOfGyration(*chain) : 0.0);
  }

  const PairLineNames names{ids, list, DecimalDigits(n), LongestFileName(list)};
  double sum = 0.0;
  int count = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = i + 1; j < n; ++j) {
      // A failed pair becomes a distance far beyond any threshold, in both
      // triangles, so that no clustering takes it for a neighbour.
      if (rmsd.at(j, i) < 0.0f) {
        // The 1000 is also what the distance file written below holds for such a pair. Failed
        // pairs add nothing to sum or count, so they do not distort the average.
        rmsd.at(j, i) = rmsd.at(i, j) = 1000.0f;
      } else {
        sum += rmsd.at(j, i);
        ++count;
      }
      // Tested only now because the replacement and the sum above are needed even when no pair
      // line is shown.
      if (!PairLinesShown()) continue;
      const unsigned pairCount = static_cast<unsigned>(pairs.at(j, i));
      double zScore = 0.0;
      const double relative = RelativeRmsd(rmsd.at(j, i), radius[i], radius[j], pairCount, &zScore);
      InfoMsg(1,
              "Model %*d %-*s vs. Model %*d %-*s = %6.3f (Pairs=%4d, rRMSD=%5.3f (%6.2f)), "
              "URMSD=%6.3f (rURMSD=%5.3f)",
              names.width, ids[i], names.nameWidth, names.Name(i), names.width, ids[j],
              names.nameWidth, names.Name(j), rmsd.at(j, i), pairs.at(j, i), relative, zScore,
              urmsd.at(j, i), RelativeUrmsd(urmsd.at(j, i), pairCount));
    }
  }
  // count is 0 when every pair failed, and the test then prevents a division by zero.
  if (tool.printAverages && count > 0)
    InfoMsg(0, "All-vs-All average            = %6.3f (count = %d)", sum / count, count);
  int status = 0;
  // -R and -Rl name the same kind of file here, so only one is written and -R wins if both are
  // given. A failed write sets the exit status but does not stop the clustering.
  if (const char* path = tool.resultsFile ? tool.resultsFile : tool.liteResultsFile)
    if (!WriteDistanceFile(path, list, &rmsd, &ids)) status = 1;
  if (tool.urmsdResultsFile && !WriteDistanceFile(tool.urmsdResultsFile, list, &urmsd, &ids))
    status = 1;
  if (tool.clusterMethod != ClusterMethod::kNone) ClusterWithOptions(tool, &rmsd, ids, 0.0, &list);
  return status;
}

// Each pair enters the average once: four models give 4 * 3 / 2 = 6 values. The matrix is saved
// before it is clustered, because the clustering receives it as writable.
int GdtAllAgainstAll(const ToolOptions& tool, ChainList& list) {
  InfoMsg(0, "All vs. All GDT");
  ScoreMatrix gdt;
  IdList ids;
  StartStopwatch();
  AllVsAllGdt(list, &gdt, &ids);
  ReportCpuTime();
  const std::uint32_t n = gdt.rows;
  const PairLineNames names{ids, list, DecimalDigits(n), LongestFileName(list)};
  double sum = 0.0;
  int count = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = i + 1; j < n; ++j) {
      sum += gdt.at(j, i);
      ++count;
      if (PairLinesShown())
        InfoMsg(1, "Model %*d %-*s vs. Model %*d %-*s GDT=%7.3f", names.width, ids[i],
                names.nameWidth, names.Name(i), names.width, ids[j], names.nameWidth, names.Name(j),
                gdt.at(j, i));
    }
  }
  if (tool.printAverages && count > 0)
    InfoMsg(0, "All-vs-All average = %7.3f (count = %d)", sum / count, count);
  // The && makes this 0 when no file was asked for, and 1 only when one was asked for and could
  // not be written.
  const int status = tool.resultsFile && !WriteDistanceFile(tool.resultsFile, list, &gdt, &ids);
  if (tool.clusterMethod != ClusterMethod::kNone) ClusterWithOptions(tool, &gdt, ids, 100.0, &list);
  return status;
}

// Compares all pairs, writes the full file, the lite file or both, then prints the jury table and
// clusters. The full file decides how much is kept per pair; the lite file needs only the plain
// tables.
int MaxSubAllAgainstAll(const ToolOptions& tool, ChainList& list) {
  // Superpositions and matched positions cost memory quadratic in the
  // models; only the full MaxSub file needs them.
  const bool full = tool.resultsFile != nullptr;
  // The superposition and matched positions of every pair go to a spool
  // beside the file as the pairs finish; without one (no temporary file can
  // be made there) they stay in memory.
  std::unique_ptr<SuperpositionSpool> spool;
  if (full) {
    spool = std::make_unique<SuperpositionSpool>(tool.resultsFile, list.count);
    // From here on a null spool means that the details are kept in memory: AllVsAllMaxSub gets the
    // null pointer, and the choice of writer below tests the same pointer.
    if (!spool->ok()) spool.reset();
  }
  StartStopwatch();
  ComparisonTables tables = AllVsAllMaxSub(list, full, spool.get());
  ReportCpuTime();
  const ScoreMatrix& scores = tables.scores;
  const ScoreMatrix& rmsd = tables.rmsd;
  const PairMatrix& pairs = tables.pairs;
  const IdList& ids = tables.ids;
  const std::uint32_t n = tables.size();
  const PairLineNames names{ids, list, DecimalDigits(n), LongestFileName(list)};
  double sum = 0.0;
  int count = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = i + 1; j < n; ++j) {
      sum += scores.at(i, j);
      ++count;
      if (PairLinesShown())
        InfoMsg(1, "Model %*d %-*s vs. Model %*d %-*s  Pairs=%4d, RMSD=%6.3f, MaxSub=%5.3f",
                names.width, ids[i], names.nameWidth, names.Name(i), names.width, ids[j],
                names.nameWidth, names.Name(j), pairs.at(i, j), rmsd.at(i, j), scores.at(i, j));
    }
  }
  if (tool.printAverages && count > 0)
    InfoMsg(0, "All-vs-All average = %.3f (count = %d)", sum / count, count);
  int status = 0;
  // The writer has to match the place where the comparison left the superpositions: the spool if
  // there is one, otherwise the tables themselves.
  if (spool) {
    if (!WriteMaxSubFile(tool.resultsFile, list, tables, *spool)) status = 1;
  } else if (full && !WriteMaxSubFile(tool.resultsFile, list, tables)) {
    status = 1;
  }
  if (tool.liteResultsFile && !WriteMaxSubLiteFile(tool.liteResultsFile, list, tables)) status = 1;
  // Printed before the clustering because scores refers to the very matrix that is then handed
  // over as writable.
  PrintJuryTable(tool, scores, pairs, ids, list);
  if (tool.clusterMethod != ClusterMethod::kNone)
    ClusterWithOptions(tool, &tables.scores, ids, 1.0, &list);
  return status;
}

// Subtracts a's key from b's, so the larger key sorts first: 0.9 against 0.4 gives d = -0.5 and
// returns -1. Keys that differ by no more than 1e-8 count as equal.
int CompareKeys(const void* a, const void* b) {
  const double d =
      static_cast<const ListResultRow*>(b)->key - static_cast<const ListResultRow*>(a)->key;
  return d < -1e-8 ? -1 : (d > 1e-8 ? 1 : 0);
}

}  // namespace

int resultRowsByScoreDescending(const void* a, const void* b) {
  return CompareKeys(a, b);
}

// Reversing the sign puts the smaller key first: for 2.0 against 3.5 CompareKeys gives 1 and this
// gives -1. Equal keys stay at 0.
int resultRowsByScoreAscending(const void* a, const void* b) {
  return -CompareKeys(a, b);
}

// Repeats only the clustering step of an earlier run. The list receives the placeholder chains
// made by the reader, which stand in for the models here. A bad file ends the run inside the
// reader, so reaching the end means success.
int RunDistanceFileMode(const ToolOptions& tool) {
  ChainList list;
  ScoreMatrix matrix;
  IdList ids;
  ReadDistanceFile(tool.distanceFile, &matrix, &ids, &list);
  // GDT values (-gdt) are similarities on a scale of 100, as in the GDT run.
  ClusterWithOptions(tool, &matrix, ids, tool.kind == ScoreKind::kGdt ? 100.0 : 0.0, &list);
  return 0;
}

// Redoes the jury table and the clustering from stored tables, without comparing any structures.
// The reader creates the list, and the jury table comes first because the clustering may write to
// the scores.
int RunMaxSubFileMode(const ToolOptions& tool) {
  std::unique_ptr<ChainList> list;
  ComparisonTables tables;
  ReadMaxSubFile(tool.maxSubFile, &list, &tables, false);
  PrintJuryTable(tool, tables.scores, tables.pairs, tables.ids, *list);
  if (tool.clusterMethod != ClusterMethod::kNone) ClusterWithOptions(tool, &tables.scores, tables.ids, 1.0, list.get());
  return 0;
}

// The models are read before the reference because the read word is settled in ReadModelList. Both
// stay owned here until the chosen run returns, so the references passed on remain valid.
int RunOneAgainstListMode(const ToolOptions& tool) {
  ListRead read = ReadModelList(tool);
  std::unique_ptr<Chain> reference(ReadReference(tool, read.word));
  switch (tool.kind) {
    case ScoreKind::kRmsd:
      return RmsdAgainstList(tool, *read.list, reference.get());
    case ScoreKind::kGdt:
      return GdtAgainstList(tool, *read.list, reference.get());
    case ScoreKind::kMaxSub:
      break;
  }
  return MaxSubAgainstList(tool, *read.list, reference.get());
}

int RunAllAgainstAllMode(const ToolOptions& tool) {
  ListRead read = ReadModelList(tool);
  // Counts the models actually read, not the entries in the list file: a list of five with four
  // unreadable ones stops here, since a single model forms no pair.
  if (read.list->count < 2) AbendMsg("Not enough structures for all vs. all clustering");
  switch (tool.kind) {
    case ScoreKind::kRmsd:
      return RmsdAllAgainstAll(tool, *read.list);
    case ScoreKind::kGdt:
      return GdtAllAgainstAll(tool, *read.list);
    case ScoreKind::kMaxSub:
      break;
  }
  return MaxSubAllAgainstAll(tool, *read.list);
}

// The order of the tests sets the precedence: -F wins over -M, and both win over a list. The
// driver calls this only when one of the three is given, so past the first two tests a list file
// is present and -e alone decides between the two list modes.
int RunListOrFileMode(const ToolOptions& tool) {
  if (tool.distanceFile) return RunDistanceFileMode(tool);
  if (tool.maxSubFile) return RunMaxSubFileMode(tool);
  if (tool.experimentFile) return RunOneAgainstListMode(tool);
  return RunAllAgainstAllMode(tool);
}

}  // namespace pelorvaine

// Chain validation (Chain::Check and residue removal) and the radius of
// gyration of chains and backbone record sets.
#include "pdb/chain_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "energy/chain_breaks.h"
#include "pdb/backbone_records.h"
#include "pdb/chain.h"
#include "pdb/completion.h"
#include "pdb/pdb_reader.h"
#include "support/logger.h"

namespace pelorvaine {

namespace {

// Validates a chain in place and measures how widely its atoms are spread. Chain::Check creates a
// ChainChecker whose Walk groups the atoms into residues, may remove or complete residues, and
// collects the C-alphas that the count and pair tests read, so Walk has to run first. The later
// tests see the chain as Walk left it. A failure sets a flag that is not cleared again, and Check
// returns at the next stop() unless kReadReportAll keeps it going. The radius test compares a
// squared excess over an expected radius with a limit shared by the whole process.
struct ChainCheckState {
  // At 0.0 the radius test fails a chain for any restraint above zero, that is, for any radius
  // beyond the expected one.
  double radiusOfGyrationLimit = 0.0;
};
ChainCheckState checkState;

// Bits that make Check run its tests at all.
constexpr PdbReadOptions kCheckBits = kReadDuplicateCheck | kReadReportAll |
                                      kReadCalphaDistanceCheck | kReadStrictBackbone |
                                      kReadAddAmideH | kReadChainBreakCheck |
                                      kReadTolerantBackbone;

// Both bounds are themselves allowed. Consecutive C-alphas lie about 3.8 Angstrom apart across a
// trans peptide bond and about 2.9 across a cis one, so both forms pass.
constexpr double kMinCalphaDistance = 2.0;
constexpr double kMaxCalphaDistance = 4.2;
// The same 2.0 that ExpectedRadiusOfGyration adds, so the restraint in Check stays zero up to that
// expected radius.
constexpr double kRestraintOffset = 2.0;
// Duplicate pairs printed before the one line that counts them all.
constexpr unsigned long long kShownDuplicates = 5;

// Left squared because the callers average the squares and take one root at the end.
double SquaredDistance(const double a[3], const double b[3]) {
  const double dx = a[0] - b[0];
  const double dy = a[1] - b[1];
  const double dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// The atoms one residue of the walk (a maximal run of equal residue number
// and insertion code) holds; the last match of each kind counts.
struct ResidueRun {
  // Null means that no run has begun yet; Walk tests this to recognise the first atom.
  Atom* first = nullptr;
  Atom* n = nullptr;
  Atom* ca = nullptr;
  Atom* c = nullptr;
  Atom* o = nullptr;
  Atom* cb = nullptr;
  bool glycine = false;

  // Resets the other members to null and false through their default initialisers. It does not
  // classify the atom, so Add must follow for the same atom.
  void Start(Atom* atom) { *this = ResidueRun{atom}; }
  void Add(Atom* a) {
    if (HasAllFlags(a->flags, kMaskN)) n = a;
    if (HasAllFlags(a->flags, kMaskCA)) ca = a;
    if (HasAllFlags(a->flags, kMaskC)) c = a;
    if (HasAllFlags(a->flags, kMaskO)) o = a;
    if (HasAllFlags(a->flags, kMaskCB)) cb = a;
    if (a->residueType == kGlycine) glycine = true;
  }
};

// The insertion code takes part, so residues 52 and 52A are two residues although their numbers
// agree.
bool SameResidue(const Atom* a, const Atom* b) {
  return a->resSeq == b->resSeq && a->iCode == b->iCode;
}

// One validation of one chain: the walk's state and the running result.
class ChainChecker {
 public:
  // Keeps a reference to the chain and the bare template pointer, so both must outlive the
  // checker. A null template gives length 0 and turns the sequence tests off.
  ChainChecker(Chain& chain, PdbReadOptions options, const char* templateSeq)
      : chain_(chain),
        options_(options),
        templateSeq_(templateSeq),
        templateLength_(templateSeq != nullptr ? static_cast<int>(std::strlen(templateSeq)) : 0),
        id_(chain.chainID) {}

  bool failed() const { return failed_; }
  // The chain has failed and Check is to stop at this point.
  bool stop() const { return failed_ && !(options_ & kReadReportAll); }

  // Returns false when Check has to stop, not whenever something failed: with kReadReportAll it
  // returns true and failed() holds the outcome.
  bool Walk();
  void CheckCalphaCount(unsigned minCalpha);
  void CheckCalphaPairs(unsigned maxGap);
  void CheckInsertionCodes();
  void CheckDuplicates();
  void CheckChainBreaks();
  void CheckRadiusOfGyration();
  void AddAmideHydrogensIfAsked();

 private:
  void Fail() { failed_ = true; }
  void CheckAtomAgainstTemplate(Atom* atom);
  void CheckCompleteness(bool lastResidue);
  void RemoveRun();

  Chain& chain_;
  const PdbReadOptions options_;
  const char* const templateSeq_;
  const int templateLength_;
  const char id_;
  bool failed_ = false;
  ResidueRun run_;
  // C-alphas in chain order, not owned. An atom must leave this list before it is deleted from the
  // chain.
  std::vector<Atom*> calphas_;
};

bool ChainChecker::Walk() {
  calphas_.reserve(chain_.atomCount);
  // The link to the next atom is read after the body, so a removal further down the chain during
  // the body is already taken into account.
  for (Atom* atom = chain_.firstAtom; atom != nullptr; atom = atom->next) {
    if (run_.first == nullptr) {
      run_.Start(atom);
    } else if (!SameResidue(run_.first, atom)) {
      // May delete atoms further on, never this one (another residue).
      CheckCompleteness(false);
      run_.Start(atom);
    }
    run_.Add(atom);
    CheckAtomAgainstTemplate(atom);
    // A failure of the residue just finished is also noticed here, after the first atom of the
    // next residue has been tested.
    if (stop()) return false;
  }
  // No following atom closes the last run, so it is checked here.
  if (run_.first != nullptr) CheckCompleteness(true);
  return !stop();
}

void ChainChecker::CheckAtomAgainstTemplate(Atom* atom) {
  const bool calpha = HasAllFlags(atom->flags, kMaskCA);
  // Done before the template test because the count and pair tests need the list without a
  // template too.
  if (calpha) calphas_.push_back(atom);
  if (templateSeq_ == nullptr) return;
  // Tested for each atom, not once per residue. With a template of 120 letters, every atom of
  // residue 121 is reported here, and its C-alpha is reported again by the bounds test below.
  if (atom->resSeq > templateLength_) {
    ErrorMsg(0, "Chain '%c' exceeds template sequence length (%d > %d)", id_, atom->resSeq,
             templateLength_);
    Fail();
  }
  if (!calpha) return;
  // Guards the index below: residue numbers start at 1 and the template at 0, so residue 1 reads
  // letter 0 and a number of 0 or less would read before the string.
  if (atom->resSeq <= 0 || atom->resSeq > templateLength_) {
    ErrorMsg(0, "Chain '%c' sequence error - position %d out of bounds", id_, atom->resSeq);
    Fail();
    return;
  }
  const char wanted = templateSeq_[atom->resSeq - 1];
  const char found = OneLetterFromName(atom->resName);
  if (wanted != found) {
    ErrorMsg(0, "Chain '%c' sequence mismatch %c != %c @ position %d", id_, found, wanted,
             atom->resSeq);
    Fail();
  }
}

// Removes the residue of the finished run; its C-alpha leaves the list.
void ChainChecker::RemoveRun() {
  const short resSeq = run_.first->resSeq;
  const char iCode = run_.first->iCode;
  // Comes before RemoveResidue because the comparison reads the atoms. It matches by number and
  // code, as RemoveResidue does, so C-alphas of the same residue from an earlier run go as well.
  calphas_.erase(std::remove_if(calphas_.begin(), calphas_.end(),
                                [&](const Atom* a) { return a->resSeq == resSeq && a->iCode == iCode; }),
                 calphas_.end());
  // The pointers in run_ must not be used after this; CheckCompleteness returns at once and Walk
  // starts a new run before reading them.
  chain_.RemoveResidue(resSeq, iCode);
}

// Judges the run that has just ended. A residue without CA, N, C or O is removed in both modes,
// but only strict mode fails the chain for it. If both bits are set, strict wins.
void ChainChecker::CheckCompleteness(bool lastResidue) {
  if (!(options_ & (kReadStrictBackbone | kReadTolerantBackbone))) return;
  const bool strict = (options_ & kReadStrictBackbone) != 0;
  const int position = run_.first->resSeq;
  if (run_.ca == nullptr) {
    ErrorMsg(0, "Chain '%c' missing CA @ position %d", id_, position);
    if (strict) Fail();
    RemoveRun();
    return;
  }
  // With C-alphas alone asked for, the test below would find N, C and O missing and remove the
  // residues.
  if (options_ & kReadCalphaOnly) return;
  if (run_.n == nullptr || run_.c == nullptr || run_.o == nullptr) {
    // The separate messages are for higher verbosity and for residues inside the chain; the last
    // residue gets the single combined message.
    if (!lastResidue && verbosityLevel > 1) {
      if (run_.n == nullptr) ErrorMsg(2, "Chain '%c' missing N @ position %d", id_, position);
      if (run_.c == nullptr) ErrorMsg(2, "Chain '%c' missing C @ position %d", id_, position);
      if (run_.o == nullptr) ErrorMsg(2, "Chain '%c' missing O @ position %d", id_, position);
    } else {
      ErrorMsg(0, "Chain '%c' missing N, C or O @ position %d", id_, position);
    }
    if (strict) Fail();
    RemoveRun();
    return;
  }
  // Glycine has no C-beta, so its absence is normal there. N, CA and C are known to be present at
  // this point, which the construction below relies on.
  if (run_.cb == nullptr && !run_.glycine) {
    ErrorMsg(0, "Chain '%c' missing CB @ position %d - adding", id_, position);
    if (strict) {
      Fail();
    } else {
      // Stands right after the residue's C, behind the walk's position.
      BuildCBeta(&chain_, run_.n, run_.ca, run_.c, false);
    }
  }
}

// Counts what is left after Walk removed incomplete residues, so removals in tolerant mode can
// still fail the chain here. A chain that has already failed is not reported again.
void ChainChecker::CheckCalphaCount(unsigned minCalpha) {
  if (failed_) return;
  if (calphas_.size() < minCalpha) {
    ErrorMsg(0, "Chain '%c' has too few C-alpha atoms: %d < %d", id_,
             static_cast<int>(calphas_.size()), static_cast<int>(minCalpha));
    Fail();
  }
}

// Compares neighbours in the collected list, which need not be neighbours in numbering. Fewer than
// two C-alphas leave nothing to compare.
void ChainChecker::CheckCalphaPairs(unsigned maxGap) {
  for (std::size_t k = 1; k < calphas_.size(); ++k) {
    const Atom* previous = calphas_[k - 1];
    const Atom* current = calphas_[k];
    // Numbers under different insertion codes do not form one sequence: the step from 52 to 52A is
    // neither a gap nor a distance to judge.
    if (previous->iCode != current->iCode) continue;
    const int d = current->resSeq - previous->resSeq;
    // Residues 10 and 14 give d = 4, which fails with maxGap 3 and passes with 4. A falling number
    // fails whatever maxGap is, while an equal number passes.
    if ((options_ & kReadGapCheck) && (d < 0 || d > static_cast<long>(maxGap))) {
      ErrorMsg(0, "Chain '%c' has adjacent residues exceeding gap %d: %d - %d", id_,
               static_cast<int>(maxGap), previous->resSeq, current->resSeq);
      Fail();
    }
    // Only residues numbered one apart are expected to be bonded; across a larger step the
    // distance proves nothing.
    if ((options_ & kReadCalphaDistanceCheck) && (d == 1 || d == -1)) {
      const double distance = Chain::Distance(previous, current);
      if (distance > kMaxCalphaDistance || distance < kMinCalphaDistance) {
        ErrorMsg(0,
                 "Chain '%c' C-alpha distance outside range between residues: %d - %d "
                 "(dist = %.3f)",
                 id_, previous->resSeq, current->resSeq, distance);
        Fail();
      }
    }
  }
}

void ChainChecker::CheckInsertionCodes() {
  // Residue removal may have emptied the chain.
  if (!(options_ & kReadOneInsertionCode) || chain_.firstAtom == nullptr) return;
  // The first atom sets the code for the chain, and each atom that differs from it gives its own
  // message.
  const char firstCode = chain_.firstAtom->iCode;
  for (const Atom* atom = chain_.firstAtom; atom != nullptr; atom = atom->next) {
    if (atom->iCode != firstCode) {
      ErrorMsg(0, "Chain '%c' has multiple insertion codes: '%c' and '%c'", id_, firstCode,
               atom->iCode);
      Fail();
    }
  }
}

// Residue number, insertion code and atom name packed into one word: equal
// words are equal atoms to the duplicate check.
uint64_t DuplicateKey(const Atom* atom) {
  // The number takes bits 40 to 55, the insertion code bits 32 to 39 and the four name characters
  // bits 0 to 31, so no field overlaps another.
  uint64_t key = static_cast<uint16_t>(atom->resSeq);
  key = (key << 8) | static_cast<unsigned char>(atom->iCode);
  bool ended = false;
  for (int k = 0; k < 4; ++k) {
    // Bytes behind the terminator are packed as zero, so leftovers after a short name cannot make
    // equal names differ.
    ended = ended || atom->name[k] == '\0';
    key = (key << 8) | (ended ? 0u : static_cast<unsigned char>(atom->name[k]));
  }
  return key;
}

// Every pair (earlier a, later b) with equal residue number, insertion code
// and atom name is a duplicate, in the order of a scan over b against every
// earlier a. A file of many models, read as one chain, holds millions of
// pairs: they are counted through a sort, the first few are printed, and
// one line gives their number.
void ChainChecker::CheckDuplicates() {
  if (!(options_ & kReadDuplicateCheck)) return;
  std::vector<const Atom*> atoms;
  atoms.reserve(chain_.atomCount);
  for (const Atom* atom = chain_.firstAtom; atom != nullptr; atom = atom->next) {
    atoms.push_back(atom);
  }
  std::vector<std::pair<uint64_t, std::size_t>> sorted(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) sorted[i] = {DuplicateKey(atoms[i]), i};
  // Equal keys are ordered by chain position, the second member. The printing below needs this to
  // list the earlier atoms of a group in chain order.
  std::sort(sorted.begin(), sorted.end());
  // For every atom: where its group of equal atoms starts in `sorted`, and
  // how many atoms of the group come before it.
  std::vector<std::size_t> groupStart(atoms.size());
  std::vector<std::size_t> earlier(atoms.size());
  unsigned long long pairs = 0;
  for (std::size_t start = 0; start < sorted.size();) {
    std::size_t end = start + 1;
    while (end < sorted.size() && sorted[end].first == sorted[start].first) ++end;
    for (std::size_t x = start; x < end; ++x) {
      groupStart[sorted[x].second] = start;
      earlier[sorted[x].second] = x - start;
    }
    const unsigned long long size = end - start;
    // A group of n equal atoms holds n * (n - 1) / 2 pairs: 4 atoms give 6, and a single atom
    // gives 0.
    pairs += size * (size - 1) / 2;
    start = end;
  }
  if (pairs == 0) return;
  Fail();
  unsigned long long shown = 0;
  // Equal atoms at positions 0, 3 and 7 give the pairs (0,3), (0,7) and (3,7), in that order. Both
  // loops test the limit, so a large group stops early as well.
  for (std::size_t b = 0; b < atoms.size() && shown < kShownDuplicates; ++b) {
    for (std::size_t j = 0; j < earlier[b] && shown < kShownDuplicates; ++j, ++shown) {
      const Atom* a = atoms[sorted[groupStart[b] + j].second];
      ErrorMsg(0, "Chain '%c' has duplicate atoms: %s%c @ %d", id_, a->name, a->iCode, a->resSeq);
    }
  }
  if (pairs > shown) {
    ErrorMsg(0, "Chain '%c' has %llu pairs of duplicate atoms in all; the first %llu are shown",
             id_, pairs, shown);
  }
}

void ChainChecker::CheckChainBreaks() {
  if (!(options_ & kReadChainBreakCheck)) return;
  if (!chain_.AssignResidues(false, true)) {
    // Residues whose atoms are not contiguous; the assignment has said so.
    Fail();
    return;
  }
  // Needs the residues assigned above, and the loop below reads the break flags only after this
  // call.
  DetectChainBreaks(&chain_);
  for (const Residue* residue = chain_.firstResidue; residue != nullptr;
       residue = residue->next) {
    // A break is reported with the residues on both sides, so a flag on the last residue is passed
    // over.
    if (!(residue->flags & kResidueBreakAfter) || residue->next == nullptr) continue;
    const Atom* here = residue->firstAtom;
    const Atom* there = residue->next->firstAtom;
    ErrorMsg(0, "Chain '%c' has chain break @ %4d%c - %4d%c", id_, here->resSeq, here->iCode,
             there->resSeq, there->iCode);
    Fail();
  }
}

void ChainChecker::CheckRadiusOfGyration() {
  if (!(options_ & kReadRadiusOfGyrationCheck)) return;
  // The expected radius grows with the number of C-alphas. The call also stores its result in the
  // chain's RoGE.
  const double restraint = chain_.RadiusOfGyrationRestraint(kRestraintOffset, false);
  if (restraint > checkState.radiusOfGyrationLimit) {
    ErrorMsg(0, "Chain '%c' exceeds RGE limit - %f > %f", id_, restraint,
             checkState.radiusOfGyrationLimit);
    Fail();
  }
}

void ChainChecker::AddAmideHydrogensIfAsked() {
  if (options_ & kReadAddAmideH) AddAmideHydrogens(&chain_);
}

}  // namespace

// Returns 1 for a chain that passes and 0 for one that fails. The chain may have lost or gained
// atoms even when the result is 0.
int Chain::Check(uint32_t options, const char* templateSeq, unsigned minCalpha, unsigned maxGap) {
  if (firstAtom == nullptr) return 1;
  // The template, minCalpha, gap, insertion code and radius tests are not switched on by their own
  // arguments or bits: they run when at least one bit of kCheckBits is set as well.
  if (options & kCheckBits) {
    ChainChecker checker(*this, options, templateSeq);
    if (!checker.Walk()) return 0;
    checker.CheckCalphaCount(minCalpha);
    if (checker.stop()) return 0;
    checker.CheckCalphaPairs(maxGap);
    if (checker.stop()) return 0;
    checker.CheckInsertionCodes();
    if (checker.stop()) return 0;
    checker.CheckDuplicates();
    if (checker.stop()) return 0;
    checker.CheckChainBreaks();
    if (checker.stop()) return 0;
    checker.CheckRadiusOfGyration();
    if (checker.stop()) return 0;
    // Comes after the tests, so that added hydrogens do not enter the duplicate check or the
    // radius. With kReadReportAll it is reached by a failed chain too.
    checker.AddAmideHydrogensIfAsked();
    // Under kReadReportAll the earlier stop() tests let failures through, and this line turns them
    // into the result.
    if (checker.failed()) return 0;
  }
  if (options & kReadAddCentroids) AddSideChainCentroids(this, kCentroidApply | kCentroidPseudoAtom);
  return 1;
}

// Removes matching atoms wherever they stand in the chain, not just one contiguous run. Without a
// match the chain stays as it is.
void Chain::RemoveResidue(short resSeq, char iCode) {
  InfoMsg(1, "Removing residue %4d%c from chain '%c'", resSeq, iCode, chainID);
  for (Atom* atom = firstAtom; atom != nullptr;) {
    // Read before the deletion, after which the atom's own link can no longer be used.
    Atom* following = atom->next;
    if (atom->resSeq == resSeq && atom->iCode == iCode) DeleteAtom(atom);
    atom = following;
  }
}

double Chain::RadiusOfGyration(bool massWeighted) {
  double result = 0.0;
  if (firstAtom != nullptr) {
    if (!massWeighted) {
      double c[3];
      Centroid(c, false);
      double sum = 0.0;
      for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
        sum += SquaredDistance(atom->coord, c);
      }
      result = std::sqrt(sum / atomCount);
    } else {
      double c[3] = {0.0, 0.0, 0.0};
      double totalMass = 0.0;
      for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
        const double m = AtomMassFromName(atom->name);
        for (int k = 0; k < 3; ++k) c[k] += m * atom->coord[k];
        totalMass += m;
      }
      // A chain whose atom masses add up to zero keeps the result 0.0 instead of dividing by zero.
      if (totalMass > 0.0) {
        for (double& v : c) v /= totalMass;
        double sum = 0.0;
        for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
          sum += AtomMassFromName(atom->name) * SquaredDistance(atom->coord, c);
        }
        result = std::sqrt(sum / totalMass);
      }
    }
  }
  // Stored for an empty chain too, so a value from an earlier call does not remain.
  ChainTotals(*this).RoG = result;
  return result;
}

// One-sided penalty: the radius is taken over all atoms, but the expected size follows from the
// C-alpha count. Without C-alphas the restraint is 0.0.
double Chain::RadiusOfGyrationRestraint(double offset, bool absolute) {
  double restraint = 0.0;
  const unsigned n = CountCalpha();
  if (firstAtom != nullptr && n > 0) {
    double c[3];
    Centroid(c, false);
    double sum = 0.0;
    for (const Atom* atom = firstAtom; atom != nullptr; atom = atom->next) {
      sum += SquaredDistance(atom->coord, c);
    }
    const double radius = std::sqrt(sum / atomCount);
    // In absolute mode the offset is itself the allowed radius. Otherwise 100 C-alphas with offset
    // 2.0 allow about 16.3, so a radius of 18.3 gives e = 2 and a restraint of about 4.
    const double reference = absolute ? offset : 3.08 * std::pow(n, 0.3333) + offset;
    const double e = radius - reference;
    restraint = e > 0.0 ? e * e : 0.0;
  }
  ChainTotals(*this).RoGE = restraint;
  return restraint;
}

double CalphaRadiusOfGyration(const Chain& chain) {
  double c[3];
  chain.Centroid(c, true);
  double sum = 0.0;
  unsigned count = 0;
  for (const Atom* atom = chain.firstAtom; atom != nullptr; atom = atom->next) {
    if (!HasAllFlags(atom->flags, kMaskCA)) continue;
    sum += SquaredDistance(atom->coord, c);
    ++count;
  }
  // Divides by the C-alphas counted here, since atomCount covers the other atoms as well.
  return count > 0 ? std::sqrt(sum / count) : 0.0;
}

// Has to stay in step with the formula in RadiusOfGyrationRestraint. It gives 2.0 for n = 0 and
// about 16.3 for n = 100.
double ExpectedRadiusOfGyration(unsigned n) { return 3.08 * std::pow(n, 0.3333) + 2.0; }

void SetRadiusOfGyrationLimit(double value) {
  // Zero, negative values and NaN leave the limit unchanged, so going back to 0.0 takes
  // ResetRadiusOfGyrationLimit.
  if (value > 0.0) checkState.radiusOfGyrationLimit = value;
}

void ResetRadiusOfGyrationLimit() { checkState = ChainCheckState{}; }

namespace {

// Radius of gyration of the positions of a record set.
double BackboneRadius(const BackboneRecordSet& set) {
  // Points into the records instead of copying coordinates, so the set must stay unchanged while
  // this runs.
  std::vector<const double*> positions;
  positions.reserve(static_cast<std::size_t>(set.count) * 5);
  for (unsigned i = 0; i < set.count; ++i) {
    const BackboneRecord& record = set.records[i];
    positions.insert(positions.end(), {record.nPos, record.caPos, record.cPos, record.oPos});
    // A glycine adds four positions and another residue five: one of each gives 9 points, all of
    // equal weight.
    if (record.residueType != kGlycine) positions.push_back(record.cbPos);
  }
  if (positions.empty()) return 0.0;
  double c[3] = {0.0, 0.0, 0.0};
  for (const double* p : positions) {
    for (int k = 0; k < 3; ++k) c[k] += p[k];
  }
  for (double& v : c) v /= static_cast<double>(positions.size());
  double sum = 0.0;
  for (const double* p : positions) sum += SquaredDistance(p, c);
  return std::sqrt(sum / static_cast<double>(positions.size()));
}

}  // namespace

double BackboneRadiusOfGyration(const BackboneRecordSet& records) {
  return BackboneRadius(records);
}

// Same penalty as the chain's own restraint, but n is the number of records and nothing is stored.
double BackboneRadiusOfGyrationRestraint(const BackboneRecordSet& records, double offset,
                                         bool absolute) {
  const double radius = BackboneRadius(records);
  const double reference =
      absolute ? offset : 3.08 * std::pow(static_cast<double>(records.count), 0.3333) + offset;
  const double e = radius - reference;
  return e > 0.0 ? e * e : 0.0;
}

}  // namespace pelorvaine

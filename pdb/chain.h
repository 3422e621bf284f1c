// Chain and Residue: a chain owns a doubly linked list of atoms and the data
// derived from them (residue records, sequence, torsions, boxes), computed on
// demand and cached under the bits of cacheFlags.
#ifndef PELORVAINE_PDB_CHAIN_H
#define PELORVAINE_PDB_CHAIN_H

#include <cstdint>
#include <memory>

#include "pdb/atom.h"
#include "pdb/chain_stats.h"
#include "pdb/names.h"

namespace pelorvaine {

class ChainList;
struct BackboneRecordSet;
struct LadderRecord;
struct Residue;

// Bits of Chain::cacheFlags.
constexpr uint16_t kCacheResidueCount = 0x1;
constexpr uint16_t kCacheResidues = 0x2;
constexpr uint16_t kCacheSolvation = 0x4;
constexpr uint16_t kCacheHBonds = 0x8;
constexpr uint16_t kCacheBox = 0x10;
constexpr uint16_t kCacheTorsions = 0x20;
constexpr uint16_t kCacheSecondary = 0x40;
constexpr uint16_t kCacheSequence = 0x80;
constexpr uint16_t kCacheBreaks = 0x100;
constexpr uint16_t kCacheAmideH = 0x200;
constexpr uint16_t kCacheBackbone = 0x400;
constexpr uint16_t kCacheThreeState = 0x800;
constexpr uint16_t kCacheLadders = 0x1000;
constexpr uint16_t kCacheHBondMatrix = 0x2000;
constexpr uint16_t kCacheSideChainDirs = 0x4000;
constexpr uint16_t kCacheCentroidDirs = 0x8000;

// Residue::flags bit: a chain break follows this residue.
constexpr uint32_t kResidueBreakAfter = 0x20000;

// Value of a torsion that is not defined.
constexpr double kUndefinedTorsion = 999.9;

// One backbone hydrogen bond N-H(donor) ... O=C(acceptor). Records are
// allocated with new by the hydrogen-bond code and owned by the chain's list.
// Angles are radians, 999.0 when undefined; energies kcal/mol.
struct HBondRecord {
  HBondRecord* next = nullptr;
  double energyPotential = 0.0;      // 8-6 potential with angular factors
  double energyElectrostatic = 0.0;  // Kabsch-Sander electrostatic energy
  double energyTable = 0.0;          // statistical table energy
  double energy = 0.0;               // ordering energy, lower is stronger
  double radialTerm = 0.0;           // 8-6 term of the N...O distance
  double angularTerm = 0.0;          // acceptor-side factor F
  double donorAngleTerm = 0.0;       // donor-side factor G
  double inPlaneDeviation = 0.0;     // H off the C=O axis within the peptide plane
  double outOfPlaneAngle = 0.0;      // H out of the peptide plane, seen from O
  double distanceNO = 0.0;
  double distanceHO = 0.0;
  double angleNHO = 0.0;
  double angleCOH = 0.0;
  double dihedralCACOH = 0.0;
  Atom* acceptorCA = nullptr;
  Atom* acceptorC = nullptr;
  Atom* acceptor = nullptr;          // the O
  Atom* donor = nullptr;             // the N
  const double* hydrogen = nullptr;  // the donor residue's amideH
  int32_t separation = 0;            // acceptor minus donor residue number
  int32_t isElectrostaticBond = 0;   // energyElectrostatic < -0.5
  int32_t isPotentialBond = 0;
  // 1 while the record is one of the two lowest-energy records of its donor
  // (acceptor) residue.
  int32_t bestForDonor = 1;
  int32_t bestForAcceptor = 1;
};

// One sheet ladder: two runs of bridge partners. Allocated with new by the
// secondary-structure code and owned by the chain's list.
struct LadderRecord {
  LadderRecord* next = nullptr;
  LadderRecord* prev = nullptr;
  char sheetLetter = 0;  // 'A'..'Z' antiparallel, 'a'..'z' parallel
  uint16_t firstStart = 0;  // strand of the lower residue index, first to last
  uint16_t firstEnd = 0;
  uint16_t secondLow = 0;  // partner strand, lowest to highest index
  uint16_t secondHigh = 0;
  LadderRecord* prevInSheet = nullptr;  // linked across a bulge
  LadderRecord* nextInSheet = nullptr;
  int32_t type = 0;  // 0x1000 parallel, 0x2000 antiparallel
};

// Stores the five atom links; next null and energy 0.0.
void InitHBondRecord(HBondRecord* record, Atom* acceptorCA, Atom* acceptorC, Atom* acceptorO,
                     const double* donorH, Atom* donorN);

// Keeps the two lowest-energy records of one side of a residue, lowest
// first; a record that is not (or no longer) kept gets its flag cleared.
void RegisterHBond(Residue* residue, HBondRecord* record, bool donorSide);

// The first atom from first to last (inclusive, along the atom list) that
// holds every bit of mask, or null.
Atom* FirstWithMask(Atom* first, Atom* last, AtomFlags mask);

// v printed with "%8.3f" and cut after eight characters (a PDB coordinate
// field); a static text that the next call overwrites.
const char* FormatCoordinate(double v);

// Per-residue record of a chain. Every field starts at zero; the analysis
// and side-chain code store their results here.
struct Residue {
  Residue* gridNext = nullptr;  // next residue of a residue-grid cell
  Residue* next = nullptr;
  Residue* prev = nullptr;
  Atom* firstAtom = nullptr;
  Atom* lastAtom = nullptr;
  Atom* n = nullptr;
  Atom* ca = nullptr;
  Atom* c = nullptr;
  Atom* o = nullptr;
  Atom* sideChainRef = nullptr;  // CB, CA of glycine, or the side-chain centroid
  HBondRecord* acceptorHBonds[2] = {};
  HBondRecord* donorHBonds[2] = {};
  Residue* bridgePartners[2] = {};
  LadderRecord* ladders[2] = {};
  double packerWeight = 0.0;
  double solvationEnergy = 0.0;
  double stericEnergy = 0.0;
  double profileEnergy = 0.0;
  double clashEnergy = 0.0;
  double packerEnergy = 0.0;
  double torsionEnergy = 0.0;
  double centroidSolvationEnergy = 0.0;
  double ljAttraction = 0.0;
  double ljRepulsion = 0.0;
  double contactEnergy = 0.0;
  double packerTotal = 0.0;
  double phi = 0.0;  // radians, 999.9 when undefined
  double psi = 0.0;
  double omega = 0.0;
  double chi1 = 0.0;  // side-chain torsions (radians), 0.0 where the type has none
  double chi2 = 0.0;
  double chi3 = 0.0;
  double chi4 = 0.0;
  double rotamerEnergy = 0.0;  // probability energy of the assigned rotamer
  uint32_t innerCount = 0;
  uint32_t outerCount = 0;
  uint32_t centroidCount = 0;
  int32_t packerIndex = 0;
  int32_t buried = 0;
  uint16_t index = 0;  // position in Chain::residues
  ResidueType residueType = 0;
  char ssCode = 0;
  uint32_t flags = 0;
  int32_t rotamerNumber = 0;  // -1 when the rotamer assignment found none
  bool rotamerBbdep = false;   // rotamerNumber numbers the backbone-dependent library
  double amideH[3] = {};
  int32_t hasAmideH = 0;
  double sideChainDir[3] = {};
};

// One polypeptide chain. Owns its atoms (deleted through their virtual
// destructors), residue records, hydrogen-bond and ladder records, texts,
// ChainStats and derived arrays; not copyable (the copy constructor of the
// structure library takes a deep flag).
class Chain {
 public:
  // An empty chain: counts 0, pointers null, chainID blank, no caches.
  Chain();
  // A chain of plain Atom copies of source's atoms. With deep, also the
  // chain number, iteration, refinement and temperature fields, the scores
  // (an all-zero ChainStats when source has none) and the file name. Never
  // copied: chainID, residue records, caches and analysis lists.
  Chain(const Chain& source, bool deep);
  // N, CA, C, O and CB atoms of every record whose presence bit is set.
  explicit Chain(const BackboneRecordSet& records);
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  ~Chain();

  // Atom list. Every change of the list clears all caches.
  void AppendAtom(Atom* atom);
  Chain* InsertAtomAfter(Atom* atom, Atom* after);
  void InsertAtomBefore(Atom* atom, Atom* before);
  // Takes atom out of the list without destroying it; atom keeps its links.
  void UnlinkAtom(Atom* atom);
  Chain* DeleteAtom(Atom* atom);
  // Counts the atoms and finds the last one again, for code that links
  // side-chain atoms into the runs of assigned residues without the chain
  // (each new atom linked to its residue, no backbone atom among them).
  // Clears only what such atoms change: the boxes, the solvation terms and
  // the side-chain directions; residue records, backbone links, torsions,
  // sequence and hydrogen bonds stay valid.
  void RecountAtoms();
  // Deletes the run first .. last (first not after last in the list).
  void DeleteAtoms(Atom* first, Atom* last);
  // Stable sort by CompareAtoms; caches are left as they are.
  void SortAtoms();
  // The i-th atom counting from 1; null for 0 and above atomCount.
  Atom* AtomAt(unsigned i) const;
  // An atom of residue number resSeq, moved to the first (or, with
  // lastOfRun, the last) atom of its run; null when none.
  Atom* FindAtom(int resSeq, bool lastOfRun) const;
  static double Distance(const Atom* a, const Atom* b);
  // Squared distance (defined with the spatial grids).
  double Distance2(const Atom* a, const Atom* b) const;
  unsigned CountCalpha() const;
  int MaxResSeq() const;  // -10000 for an empty chain
  int MinResSeq() const;  // 10000 for an empty chain
  // 1 and both extremes; 0 for an empty chain (outputs untouched).
  int ResSeqRange(int* max, int* min) const;
  // Residue name (type) of the first atom with residue number resSeq, or
  // null (-1). With a cursor the search starts at *cursor (at firstAtom when
  // null) and leaves *cursor on the atom found, or null.
  const char* ResNameOf(int resSeq, Atom** cursor = nullptr) const;
  ResidueType ResidueTypeOf(int resSeq, Atom** cursor = nullptr) const;
  // 0 when any coordinate is NaN, else 1.
  int CoordinatesValid() const;
  // The first residue becomes start; steps between numbers are kept.
  void Renumber(short start);
  // chainNumber, iterations, refine and temperature.
  void CopyHeader(const Chain& source);

  // Residues. ResidueCount counts distinct (resSeq, iCode) pairs, or with
  // byCalpha the CA atoms; each mode is cached on its own.
  unsigned ResidueCount(bool byCalpha);
  // One record per run of equal (resSeq, iCode) in list order, optionally
  // after sorting, with backbone and side-chain reference pointers when
  // asked. 1, or 0 after "Residue assignment error" (records not valid).
  int AssignResidues(bool sortAtoms, bool backbonePointers);
  // Record i after AssignResidues(true, true); i below the residue count.
  Residue* GetResidue(unsigned i);
  Residue* FindResidue(int resSeq);
  // One-letter codes of the residues ('x' for types 20 and up and unknown).
  const char* Sequence();

  // Hydrogen bonds and ladders. AppendHBond needs residue records assigned:
  // it registers the record with the residues of its donor and acceptor.
  void AppendHBond(HBondRecord* record);
  void ClearHBonds();
  void AppendLadder(LadderRecord* ladder);
  void UnlinkLadder(LadderRecord* ladder);
  void ClearLadders();

  // Geometry (cached; rigid moves invalidate the boxes only).
  void ComputeTorsions();
  void ComputeAmideHydrogens();
  // 1 when every residue got a direction, else 0; the result is this chain's.
  int SideChainDirections(bool useCentroids);
  // Box of the atoms that hold every bit of at least one of the masks; 0
  // when there is no such atom.
  int BoundingBox(double min[3], double max[3], unsigned maskCount, const AtomFlags* masks);
  // Box of all atoms; 0 for an empty chain.
  int BoundingBoxAll(double min[3], double max[3]);
  // Centroid of all atoms (or the CA atoms); the origin when there is none.
  void Centroid(double c[3], bool calphaOnly) const;
  void Translate(const double d[3]);
  void CentreAtOrigin(bool calphaOnly);
  // About x ('X'), y ('Y') or z (any other character).
  void Rotate(double degrees, char axis);

  // Validation and radius of gyration (defined with the chain checks).
  int Check(uint32_t options, const char* templateSeq, unsigned minCalpha, unsigned maxGap);
  void RemoveResidue(short resSeq, char iCode);
  double RadiusOfGyration(bool massWeighted);
  double RadiusOfGyrationRestraint(double offset, bool absolute);

  // Links of the list that holds the chain (a PDB or a ChainList).
  Chain* next = nullptr;
  Chain* prev = nullptr;
  Atom* firstAtom = nullptr;
  Atom* lastAtom = nullptr;
  Residue* firstResidue = nullptr;
  Residue* lastResidue = nullptr;
  HBondRecord* hbondHead = nullptr;
  HBondRecord* hbondTail = nullptr;  // meaningful while hbondHead is set
  LadderRecord* ladderHead = nullptr;
  LadderRecord* ladderTail = nullptr;  // meaningful while ladderHead is set
  uint32_t atomCount = 0;
  uint32_t hbondCount = 0;
  uint32_t chainNumber = 0;
  uint32_t iterations = 0;
  uint32_t refine = 0;
  char chainID = ' ';
  // The texts are owned arrays (new[]), so that ReplaceString can set them.
  char* fileName = nullptr;
  double temperature = 0.0;
  std::unique_ptr<double[]> fragVarData;  // six values, from the fragment analysis
  uint16_t cacheFlags = 0;
  char* ssString = nullptr;
  char* sequence = nullptr;
  ChainList* owner = nullptr;
  uint32_t residueCount = 0;
  std::unique_ptr<ChainStats> stats;
  std::unique_ptr<Residue[]> residues;
  uint32_t residueCapacity = 0;
  std::unique_ptr<uint32_t[]> hbondMatrix;  // row-major, residue by residue
  uint32_t hbondMatrixRows = 0;
  uint32_t hbondMatrixCols = 0;
  double bboxMin[3] = {};
  double bboxMax[3] = {};
  std::unique_ptr<AtomFlags[]> bboxMasks;  // the masks the cached box is for
  uint32_t bboxMaskCount = 0;

  // Caches kept apart from cacheFlags so that each has its own validity;
  // cleared with it on every change of the atom list.
  uint32_t calphaCount = 0;
  bool calphaCountValid = false;
  double bboxAllMin[3] = {};
  double bboxAllMax[3] = {};
  bool bboxAllValid = false;
  int sideChainStatus = 0;  // result of the cached SideChainDirections

 private:
  void ClearCaches();
  void ClearBoxes();
  void SetBackbonePointers();
  int32_t EarlierRecordOf(const Residue* record) const;
  void MoveRecordsWithResidues();
};

// The chain's ChainStats, made (all zero) when it has none.
ChainStats& ChainTotals(Chain& chain);

}  // namespace pelorvaine

#endif

// Contact lists of a chain and the native-contact percentage of two chains.
#include "compare/contacts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "energy/chain_breaks.h"
#include "energy/solvation.h"
#include "pdb/cell_sweep.h"
#include "pdb/chain.h"
#include "pdb/containers.h"
#include "pdb/grid.h"
#include "support/list_sort.h"
#include "support/logger.h"

namespace pelorvaine {

// Finds residue contacts within a chain and measures how many of them two chains share. A build
// sweeps neighbouring grid cells, filters atom pairs by flags, sequence separation and distance,
// and leaves a sorted linked list. The comparison then pairs off equal contacts of two lists,
// marking them as matched. The various entry points differ in where the grid comes from and
// whether the caller keeps the lists. A list owns its contacts, but contacts built here point at
// atoms of the chain, which must therefore outlive any use of them.
ContactList::~ContactList() { ClearContactList(*this); }

// The list takes ownership: the contact must come from new, as ClearContactList deletes it. The
// tail pointer makes appending constant time, and any earlier next link is overwritten.
void AppendContact(ContactList& list, Contact* contact) {
  contact->next = nullptr;
  if (list.tail) {
    list.tail->next = contact;
  } else {
    list.head = contact;
  }
  list.tail = contact;
  ++list.count;
}

void ClearContactList(ContactList& list) {
  Contact* c = list.head;
  while (c) {
    // The link is read before the contact that holds it is deleted.
    Contact* next = c->next;
    // Atoms are deleted only with a contact that owns them; otherwise they belong to someone else,
    // as with the chain atoms stored by CollectContacts.
    if (c->ownsAtoms) {
      delete c->atomA;
      delete c->atomB;
    }
    delete c;
    c = next;
  }
  list.head = nullptr;
  list.tail = nullptr;
  list.count = 0;
}

// Orders by residue number, then by insertion code: 10A comes before 10B, and both before 11. Zero
// means the same number and code, whatever the residue names.
int CompareAtomResidues(const Atom* a, const Atom* b) {
  const int bySeq = a->resSeq - b->resSeq;
  if (bySeq != 0) return bySeq;
  return static_cast<signed char>(a->iCode) - static_cast<signed char>(b->iCode);
}

// Sorts by the first atom's residue and then by the second's. The untyped parameters are the
// callback form SortLinkedList takes.
int CompareContacts(void* a, void* b, void*) {
  const Contact* x = static_cast<const Contact*>(a);
  const Contact* y = static_cast<const Contact*>(b);
  const int byA = CompareAtomResidues(x->atomA, y->atomA);
  return byA != 0 ? byA : CompareAtomResidues(x->atomB, y->atomB);
}

void SortContactList(ContactList& list) {
  list.head =
      static_cast<Contact*>(SortLinkedList(list.head, 0, CompareContacts, nullptr, nullptr));
  // Sorting relinks the contacts, so the old tail may now be anywhere. It is found again by
  // walking from the head, because AppendContact writes through it.
  list.tail = list.head;
  while (list.tail && list.tail->next) list.tail = list.tail->next;
}

// Returns the distance in residue positions unless a chain break lies between the two and they are
// further apart than the minimum. Then the numbering decides: positions 40 and 45 numbered 40 and
// 60 give 20 rather than 5. Needs residue assignment and break detection to have run on the chain.
int SequenceSeparation(Chain* chain, const Atom* a, const Atom* b, int minSeparation) {
  const unsigned ia = a->residue->index;
  const unsigned ib = b->residue->index;
  const int s = std::abs(static_cast<int>(ia) - static_cast<int>(ib));
  // A pair already within the minimum keeps its positional distance even across a break, so a gap
  // in the numbering cannot turn it into a contact.
  if (NoChainBreakBetween(chain, ia, ib) || s <= minSeparation) return s;

  // A break lies between residues far apart by position: the numbering
  // tells how many residues are really missing.
  const int t = std::abs(a->resSeq - b->resSeq);
  // Walks from the residue with the lower index, since next leads only forwards. Insertion codes
  // that differ from that of a make the number difference doubtful, because 10 and 10A are two
  // residues with one number; this warns but does not change the result.
  const Residue* r = ia < ib ? a->residue : b->residue;
  const Residue* end = ia < ib ? b->residue : a->residue;
  for (; r && r != end; r = r->next) {
    if (r->firstAtom && r->firstAtom->iCode != a->iCode) {
      WarnMsg(1, "Possible sequence separation error %4d%c - %4d%c = %d", a->resSeq, a->iCode,
              b->resSeq, b->iCode, t);
    }
  }
  return t;
}

// Compares number, insertion code and name rather than pointers, so residues of two different
// chain objects can be equal. The chain identifier plays no part.
int SameResidue(const Atom* a, const Atom* b) {
  return a->resSeq == b->resSeq && a->iCode == b->iCode &&
         std::strncmp(a->resName, b->resName, 3) == 0;
}

// A contact has no direction: 10-50 equals 50-10.
int SameContact(const Contact* c, const Contact* d) {
  return (SameResidue(c->atomA, d->atomA) && SameResidue(c->atomB, d->atomB)) ||
         (SameResidue(c->atomA, d->atomB) && SameResidue(c->atomB, d->atomA));
}

namespace {

// The atoms of a chain that share a bit with the mask, in cells of the
// contact distance. Only the neighbour grid is built: no pair-distance
// cache, whose square of the atom count is what a long chain cannot afford.
class NeighbourGrid {
 public:
  NeighbourGrid(Chain* chain, double cellSize, unsigned mask) {
    const AtomFlags flags = mask;
    unsigned nx = 0, ny = 0, nz = 0;
    // Without a chain the grid stays unbuilt; CollectContacts returns before it would sweep it.
    if (chain) grid_.Build(chain, cellSize, 1, &flags, nx, ny, nz);
  }
  const AtomGrid& grid() const { return grid_; }

 private:
  AtomGrid grid_;
};

// Fills the list from the pairs of touching cells of the grid, which was
// built over the chain. With a solvation ChainDist the residues' buried
// flags are computed first and a contact of two buried residues is marked.
void CollectContacts(ContactList& list, Chain* chain, const AtomGrid& grid, ChainDist* solvation,
                     double contactDistance, int minSeparation, unsigned mask) {
  // Contacts of an earlier build are released rather than dropped.
  ClearContactList(list);
  // Set before the null test, so a list built from no chain is empty but still records its mask.
  list.mask = mask;
  if (!chain) return;
  // Squared once here so that rejected pairs cost no square root. The limit is strict: at 6.0 the
  // bound is 36.0, and a pair exactly 6.0 apart is no contact.
  const double d2 = contactDistance * contactDistance;

  // Order matters: the sweep reads each atom's residue and its index, SequenceSeparation asks
  // about the breaks, and the buried flags are read when a contact is made.
  chain->AssignResidues(false, true);
  DetectChainBreaks(chain);
  if (solvation) ChainSolvationEnergy(*solvation, 0, 0);

  // Only touching cells are paired, so the grid's cells must be at least contactDistance wide;
  // with smaller ones, close pairs could lie two cells apart and be missed.
  SweepCellPairs(grid, [&](Atom* a, Atom* b) {
    // The flags are tested again because the grid may have been built with a different mask than
    // the one asked for here.
    if (!(a->flags & mask) || !(b->flags & mask)) return;
    if (!a->residue || !b->residue) return;  // left out by a failed assignment
    const int s = SequenceSeparation(chain, a, b, minSeparation);
    // With a minimum of 0 or more this also drops pairs within one residue, whose separation is 0.
    if (!(s > minSeparation)) return;
    const double r2 = chain->Distance2(a, b);
    if (!(r2 < d2)) return;
    Contact* c = new Contact;
    c->atomA = a;
    c->atomB = b;
    c->distance = std::sqrt(r2);
    c->separation = s;
    // Without solvation the residues' buried flags were not computed for this list, so they are
    // ignored and the mark is 0.
    c->bothBuried = solvation && a->residue->buried && b->residue->buried ? 1 : 0;
    AppendContact(list, c);
  });
  SortContactList(list);
}

// The contact list of a chain over a neighbour grid of its own: memory
// grows with the chain's length. The grid holds the atoms of gridMask.
void BuildGridContactList(ContactList& list, Chain* chain, double contactDistance,
                          int minSeparation, unsigned gridMask, unsigned mask) {
  const NeighbourGrid neighbours(chain, contactDistance, gridMask);
  CollectContacts(list, chain, neighbours.grid(), nullptr, contactDistance, minSeparation, mask);
}

}  // namespace

// Uses the grid that cd already has, so cd must have been set up with cells no smaller than
// contactDistance.
void BuildContactList(ContactList& list, ChainDist& cd, double contactDistance,
                      int minSeparation, bool markBuried, unsigned mask) {
  CollectContacts(list, cd.chain, cd.grid, markBuried ? &cd : nullptr, contactDistance,
                  minSeparation, mask);
}

void BuildChainContactList(ContactList& list, Chain* chain, double contactDistance,
                           int minSeparation, bool markBuried, unsigned mask) {
  if (!markBuried) {
    BuildGridContactList(list, chain, contactDistance, minSeparation, mask, mask);
    return;
  }
  // The buried flags need the solvation terms, and those a ChainDist.
  double cellSize = contactDistance;
  // One grid serves both the contacts and the solvation terms, so its cells must span the longer
  // reach: a contact distance of 6 with an outer radius of 8 needs cells of 8.
  if (SolvationOuterRadius() > cellSize) cellSize = SolvationOuterRadius();
  ChainDist cd(chain, cellSize, mask, nullptr);
  BuildContactList(list, cd, contactDistance, minSeparation, markBuried, mask);
}

// The percentage is relative to the second list: 30 matches against 40 contacts in it give 75,
// however long the first is. An empty or null second list gives 0 with total 0; a null first list
// gives 0 with the total still set. Time grows with the product of the two lengths.
double NativeContactPercentage(ContactList* first, ContactList* second, unsigned* matched,
                               unsigned* total) {
  *matched = 0;
  *total = second ? second->count : 0;
  if (second) {
    for (Contact* c = second->head; c; c = c->next) c->matched = 0;
  }
  if (*total == 0) return 0.0;
  const unsigned firstCount = first ? first->count : 0;

  // The longer list drives the outer loop, the second one on a tie. Swapping the loops does not
  // change the denominator.
  ContactList* outer = firstCount > second->count ? first : second;
  ContactList* inner = outer == second ? first : second;
  if (!inner) return 0.0;
  // The inner list's flags are what the search tests, so marks from an earlier comparison have to
  // go; the second list was cleared above.
  if (inner == first) {
    for (Contact* c = first->head; c; c = c->next) c->matched = 0;
  }
  for (Contact* o = outer->head; o; o = o->next) {
    for (Contact* c = inner->head; c; c = c->next) {
      // An inner contact that is taken is skipped from then on, and the break stops after one
      // partner. Each match thus uses one contact of either list, duplicates cannot count twice,
      // and the result cannot exceed 100.
      if (!c->matched && SameContact(o, c)) {
        c->matched = 1;
        o->matched = 1;
        ++*matched;
        break;
      }
    }
  }
  return *matched * 100.0 / *total;
}

// Any lists the caller still held are released and replaced; the new ones, with their matched
// flags, stay with the caller.
double NativeContactsWithLists(ChainDist& cdA, ChainDist& cdB, std::unique_ptr<ContactList>& listA,
                               std::unique_ptr<ContactList>& listB, unsigned* matched,
                               unsigned* total, double contactDistance, int minSeparation,
                               unsigned mask) {
  listA = std::make_unique<ContactList>();
  listB = std::make_unique<ContactList>();
  BuildContactList(*listA, cdA, contactDistance, minSeparation, false, mask);
  BuildContactList(*listB, cdB, contactDistance, minSeparation, false, mask);
  return NativeContactPercentage(listA.get(), listB.get(), matched, total);
}

// The lists live only for this call, so the caller gets the numbers but no contacts.
double NativeContactsOfDists(ChainDist& cdA, ChainDist& cdB, unsigned* matched, unsigned* total,
                             double contactDistance, int minSeparation, unsigned mask) {
  std::unique_ptr<ContactList> listA, listB;
  return NativeContactsWithLists(cdA, cdB, listA, listB, matched, total, contactDistance,
                                 minSeparation, mask);
}

double NativeContactsOfChains(Chain* experiment, Chain* prediction, unsigned* matched,
                              unsigned* total, double contactDistance, int minSeparation,
                              unsigned mask) {
  std::unique_ptr<ContactList> listA, listB;
  return NativeContactsOfChainsWithLists(experiment, prediction, listA, listB, matched, total,
                                         contactDistance, minSeparation, mask);
}

// Builds only the chain's list, so one ready-made reference list can serve many chains. The
// percentage is relative to the chain's own contacts.
double NativeContactsVsReference(ChainDist&, ContactList* referenceList, Chain* chain,
                                 unsigned* matched, unsigned* total, double contactDistance,
                                 int minSeparation, unsigned mask) {
  ContactList list;
  BuildGridContactList(list, chain, contactDistance, minSeparation, mask, mask);
  return NativeContactPercentage(referenceList, &list, matched, total);
}

double NativeContactPercentageOfDists(ChainDist& cdA, ChainDist& cdB, double contactDistance,
                                      int minSeparation, unsigned mask) {
  unsigned matched = 0, total = 0;
  return NativeContactsOfDists(cdA, cdB, &matched, &total, contactDistance, minSeparation, mask);
}

double NativeContactPercentageOfChains(Chain* chainA, Chain* chainB, double contactDistance,
                                       int minSeparation, unsigned mask) {
  unsigned matched = 0, total = 0;
  return NativeContactsOfChains(chainA, chainB, &matched, &total, contactDistance, minSeparation,
                                mask);
}

// Works like NativeContactsWithLists but builds a neighbour grid per chain in place of a
// ChainDist, which keeps memory proportional to chain length.
double NativeContactsOfChainsWithLists(Chain* chainA, Chain* chainB,
                                       std::unique_ptr<ContactList>& listA,
                                       std::unique_ptr<ContactList>& listB, unsigned* matched,
                                       unsigned* total, double contactDistance,
                                       int minSeparation, unsigned mask) {
  listA = std::make_unique<ContactList>();
  listB = std::make_unique<ContactList>();
  BuildGridContactList(*listA, chainA, contactDistance, minSeparation, mask, mask);
  BuildGridContactList(*listB, chainB, contactDistance, minSeparation, mask, mask);
  return NativeContactPercentage(listA.get(), listB.get(), matched, total);
}

void ListNativeContacts(Chain* reference, ChainList& models, double contactDistance,
                        int minSeparation, unsigned mask) {
  // The longest file name sets the column width, so the percentages line up: names of 8 and 12
  // characters are both padded to 12.
  int width = 0;
  for (Chain* c = models.firstChain; c; c = c->next) {
    const int length = c->fileName ? static_cast<int>(std::strlen(c->fileName)) : 0;
    if (length > width) width = length;
  }
  ContactList referenceList;
  // The caller's mask selects the atoms that enter the grid, and the sweep then keeps those
  // carrying kFlagSideChainRef, so an atom must pass both. The reference list is built once and
  // reused for every model.
  BuildGridContactList(referenceList, reference, contactDistance, minSeparation, mask,
                       kFlagSideChainRef);
  for (Chain* c = models.firstChain; c; c = c->next) {
    // Declared inside the loop so that each model's contacts are freed before the next model is
    // built.
    ContactList list;
    BuildGridContactList(list, c, contactDistance, minSeparation, mask, kFlagSideChainRef);
    unsigned matched = 0, total = 0;
    // The model's list comes second, so both the percentage and the printed total refer to the
    // model's contacts.
    const double percent = NativeContactPercentage(&referenceList, &list, &matched, &total);
    InfoMsg(0, "%-*s   NC = %7.3f%% (%d / %d)", width, c->fileName ? c->fileName : "", percent,
            static_cast<int>(matched), static_cast<int>(total));
  }
}

}  // namespace pelorvaine

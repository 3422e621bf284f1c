// Contact lists of a chain (pairs of atoms closer than a contact distance
// whose residues lie farther apart in sequence than a minimum separation)
// and the percentage of a model's contacts that the reference shares.
#ifndef PELORVAINE_COMPARE_CONTACTS_H
#define PELORVAINE_COMPARE_CONTACTS_H

#include <cstdint>
#include <memory>

#include "pdb/atom.h"

namespace pelorvaine {

class Chain;
class ChainDist;
class ChainList;

// One atom pair of a chain; `next` must stay the first field (the list sort
// links through it).
struct Contact {
  Contact* next = nullptr;
  Atom* atomA = nullptr;  // owned only with ownsAtoms
  Atom* atomB = nullptr;
  double distance = 0.0;
  std::int32_t separation = 0;
  std::int32_t matched = 0;
  std::int32_t bothBuried = 0;
  std::int32_t ownsAtoms = 0;
};

// Owns its contacts. An atom takes part when its flags share a bit with mask.
struct ContactList {
  ContactList() = default;
  ~ContactList();
  ContactList(const ContactList&) = delete;
  ContactList& operator=(const ContactList&) = delete;

  Contact* head = nullptr;
  Contact* tail = nullptr;
  std::uint32_t count = 0;  // 32 bits: large chains exceed 65,535 contacts
  std::uint32_t mask = 0;
};

void AppendContact(ContactList& list, Contact* contact);
// Deletes every contact (and its atoms when it owns them).
void ClearContactList(ContactList& list);
// By resSeq, then iCode (signed characters).
int CompareAtomResidues(const Atom* a, const Atom* b);
// By the residues of atomA, then of atomB.
int CompareContacts(void* a, void* b, void* context);
void SortContactList(ContactList& list);

// Separation of the two atoms' residues by position in the chain; across a
// chain break, when that exceeds minSeparation, by residue number instead.
int SequenceSeparation(Chain* chain, const Atom* a, const Atom* b, int minSeparation);
int SameResidue(const Atom* a, const Atom* b);
// The same two residues, in either order.
int SameContact(const Contact* c, const Contact* d);

// Fills the list from the atoms of cd's grid (built over the chain with the
// same mask; its cell size must be at least the contact distance), sorted by
// residues; distances are computed, not cached. With markBuried the
// residues' buried flags are computed and a contact of two buried residues
// is marked.
void BuildContactList(ContactList& list, ChainDist& cd, double contactDistance,
                      int minSeparation, bool markBuried, unsigned mask);
// The same over a grid that it builds (and deletes) itself; without
// markBuried only the neighbour grid, so memory grows linearly with the
// chain.
void BuildChainContactList(ContactList& list, Chain* chain, double contactDistance,
                           int minSeparation, bool markBuried, unsigned mask);

// Share (percent) of the second list's contacts that also occur in the
// first; each contact takes part in at most one match. total = the second
// list's count; 0.0 when it is 0.
double NativeContactPercentage(ContactList* first, ContactList* second, unsigned* matched,
                               unsigned* total);

// Builds both lists and hands them to the caller.
double NativeContactsWithLists(ChainDist& cdA, ChainDist& cdB, std::unique_ptr<ContactList>& listA,
                               std::unique_ptr<ContactList>& listB, unsigned* matched,
                               unsigned* total, double contactDistance, int minSeparation,
                               unsigned mask);
double NativeContactsOfDists(ChainDist& cdA, ChainDist& cdB, unsigned* matched, unsigned* total,
                             double contactDistance, int minSeparation, unsigned mask);
// Experiment first: the percentage of the prediction's contacts found in the
// experiment.
double NativeContactsOfChains(Chain* experiment, Chain* prediction, unsigned* matched,
                              unsigned* total, double contactDistance, int minSeparation,
                              unsigned mask);
// A model against a reference list built once (referenceCd is not used).
double NativeContactsVsReference(ChainDist& referenceCd, ContactList* referenceList, Chain* chain,
                                 unsigned* matched, unsigned* total, double contactDistance,
                                 int minSeparation, unsigned mask);

// Library forms without count outputs, or handing the lists out.
double NativeContactPercentageOfDists(ChainDist& cdA, ChainDist& cdB, double contactDistance,
                                      int minSeparation, unsigned mask);
double NativeContactPercentageOfChains(Chain* chainA, Chain* chainB, double contactDistance,
                                       int minSeparation, unsigned mask);
double NativeContactsOfChainsWithLists(Chain* chainA, Chain* chainB,
                                       std::unique_ptr<ContactList>& listA,
                                       std::unique_ptr<ContactList>& listB, unsigned* matched,
                                       unsigned* total, double contactDistance,
                                       int minSeparation, unsigned mask);
// INFO "%-*s   NC = %7.3f%% (%d / %d)" for every model of the list against
// the reference; the lists use the side-chain reference atoms, the grids
// the given mask.
void ListNativeContacts(Chain* reference, ChainList& models, double contactDistance,
                        int minSeparation, unsigned mask);

}  // namespace pelorvaine

#endif

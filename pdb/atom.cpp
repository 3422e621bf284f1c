// Atom and FullAtom: construction, the per-class object pools and the chain
// order of atoms.
#include "pdb/atom.h"

#include <cstring>
#include <initializer_list>
#include <new>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace pelorvaine {
namespace {

// Fixed-size objects carved from blocks of 512. A freed object holds the
// free-list link in its first word (its own fields are dead by then) and
// goes to the front of the list. Blocks are chained from the pool object,
// which has static storage and no destructor, so they stay reachable until
// the process ends and objects freed by late static destructors stay valid.
// Under AddressSanitizer free objects are poisoned, so a use after delete is
// reported as it would be for the general allocator.
class ObjectPool {
 public:
  static constexpr std::size_t kBlockObjects = 512;

  constexpr explicit ObjectPool(std::size_t objectSize) : objectSize_(objectSize) {}

  // Objects of a further derived class have another size and go to the
  // general allocator.
  void* New(std::size_t size) { return size == objectSize_ ? Allocate() : ::operator new(size); }

  void Delete(void* p, std::size_t size) {
    if (p == nullptr) return;
    if (size == objectSize_) {
      Release(p);
    } else {
      ::operator delete(p);
    }
  }

  std::size_t BlockCount() const { return blockCount_; }

 private:
  struct FreeObject {
    FreeObject* next;
  };
  struct alignas(alignof(std::max_align_t)) BlockHeader {
    BlockHeader* previous;
  };

  void* Allocate() {
    if (freeList_ == nullptr) AddBlock();
    FreeObject* object = freeList_;
    ASAN_UNPOISON_MEMORY_REGION(object, objectSize_);
    freeList_ = object->next;
    return object;
  }

  void Release(void* p) {
    FreeObject* object = static_cast<FreeObject*>(p);
    object->next = freeList_;
    freeList_ = object;
    Poison(object);
  }

  void Poison(FreeObject* object) const {
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(object) + sizeof(FreeObject),
                              objectSize_ - sizeof(FreeObject));
  }

  // Objects 1..511 go onto the free list in address order; object 0 is the
  // one handed out next.
  void AddBlock() {
    void* memory = ::operator new(sizeof(BlockHeader) + kBlockObjects * objectSize_);
    BlockHeader* header = static_cast<BlockHeader*>(memory);
    header->previous = blocks_;
    blocks_ = header;
    ++blockCount_;
    char* first = reinterpret_cast<char*>(header + 1);
    FreeObject* tail = freeList_;
    for (std::size_t i = kBlockObjects; i-- > 0;) {
      FreeObject* object = reinterpret_cast<FreeObject*>(first + i * objectSize_);
      object->next = tail;
      tail = object;
      Poison(object);
    }
    freeList_ = tail;
  }

  std::size_t objectSize_;
  FreeObject* freeList_ = nullptr;
  BlockHeader* blocks_ = nullptr;
  std::size_t blockCount_ = 0;
};

ObjectPool atomPool(sizeof(Atom));
ObjectPool fullAtomPool(sizeof(FullAtom));

// Copies at most four characters and terminates; names longer than a PDB
// field are cut rather than written past the array.
void CopyName(char target[5], const char* source) {
  std::size_t i = 0;
  for (; i < 4 && source[i] != '\0'; ++i) target[i] = source[i];
  for (; i < 5; ++i) target[i] = '\0';
}

int BackboneRank(AtomFlags flags) {
  if (HasAllFlags(flags, kMaskN)) return 1;
  if (HasAllFlags(flags, kMaskCA)) return 2;
  if (HasAllFlags(flags, kMaskC)) return 3;
  if (HasAllFlags(flags, kMaskO)) return 4;
  return 5;
}

// Blank, digits, then the Latin letters in the order of the Greek letters
// they stand for (alpha, beta, gamma, delta, ...).
int NameCharacterRank(char c) {
  static constexpr char kGreekOrder[] = "ABGDEZHQIKLMNXOPRSTUFCYW";
  if (c == ' ') return 0;
  if (c >= '0' && c <= '9') return 1 + (c - '0');
  if (c != '\0') {
    const char* found = std::strchr(kGreekOrder, c);
    if (found != nullptr) return 11 + static_cast<int>(found - kGreekOrder);
  }
  return static_cast<unsigned char>(c);
}

}  // namespace

AtomFlags ComputeAtomFlags(const char* atomName, ResidueType type) {
  AtomFlags flags = AtomNameFlags(atomName);
  if (type == kGlycine) {
    if (HasAllFlags(flags, kMaskCA)) flags |= kFlagGlycineRef;
  } else if (HasAllFlags(flags, kMaskCB)) {
    flags |= kFlagSideChainRef;
  }
  return flags;
}

void Atom::Init(double x, double y, double z, const char* atomName, const char* residueName,
                short residueNumber, char insertionCode) {
  coord[0] = x;
  coord[1] = y;
  coord[2] = z;
  CopyName(name, atomName);
  CopyName(resName, residueName);
  resSeq = residueNumber;
  iCode = insertionCode;
  residueType = ResidueTypeFromName(resName);
  flags = ComputeAtomFlags(name, residueType);
  AtomTypeCodes(residueType, flags, &ljType, &contactType);
}

Atom::Atom(double x, double y, double z, const char* atomName, const char* residueName,
           short residueNumber, char insertionCode) {
  Init(x, y, z, atomName, residueName, residueNumber, insertionCode);
}

Atom::Atom(const float xyz[3], const char* atomName, const char* residueName, short residueNumber,
           char insertionCode) {
  Init(xyz[0], xyz[1], xyz[2], atomName, residueName, residueNumber, insertionCode);
}

Atom::Atom(const double xyz[3], const char* atomName, const char* residueName, short residueNumber,
           char insertionCode) {
  Init(xyz[0], xyz[1], xyz[2], atomName, residueName, residueNumber, insertionCode);
}

Atom::Atom(const Atom& other)
    : GridEntry(),
      resSeq(other.resSeq),
      iCode(other.iCode),
      residueType(other.residueType),
      ljType(other.ljType),
      contactType(other.contactType) {
  std::memcpy(coord, other.coord, sizeof coord);
  std::memcpy(name, other.name, sizeof name);
  std::memcpy(resName, other.resName, sizeof resName);
  flags = ComputeAtomFlags(name, residueType);
}

void* Atom::operator new(std::size_t size) { return atomPool.New(size); }

void Atom::operator delete(void* p, std::size_t size) { atomPool.Delete(p, size); }

std::size_t Atom::PoolBlockCount() { return atomPool.BlockCount(); }

FullAtom::FullAtom(const float xyz[3], const char* atomName, const char* residueName,
                   short residueNumber, char insertionCode)
    : Atom(xyz, atomName, residueName, residueNumber, insertionCode) {}

FullAtom::FullAtom(const double xyz[3], const char* atomName, const char* residueName,
                   short residueNumber, char insertionCode)
    : Atom(xyz, atomName, residueName, residueNumber, insertionCode) {}

FullAtom::FullAtom(const FullAtom& other)
    : Atom(other),
      chainID(other.chainID),
      altLoc(other.altLoc),
      occupancy(other.occupancy),
      tempFactor(other.tempFactor) {
  flags = other.flags;
  std::memcpy(segID, other.segID, sizeof segID);
  std::memcpy(element, other.element, sizeof element);
  std::memcpy(charge, other.charge, sizeof charge);
}

void* FullAtom::operator new(std::size_t size) { return fullAtomPool.New(size); }

void FullAtom::operator delete(void* p, std::size_t size) { fullAtomPool.Delete(p, size); }

std::size_t FullAtom::PoolBlockCount() { return fullAtomPool.BlockCount(); }

int CompareAtoms(const Atom* a, const Atom* b) {
  if (a->resSeq != b->resSeq) return a->resSeq - b->resSeq;
  if (a->iCode != b->iCode) {
    return static_cast<signed char>(a->iCode) - static_cast<signed char>(b->iCode);
  }
  bool hydrogenA = (a->flags & kFlagHydrogen) != 0;
  bool hydrogenB = (b->flags & kFlagHydrogen) != 0;
  if (hydrogenA != hydrogenB) return hydrogenA ? 1 : -1;
  bool groupA = (a->flags & kFlagBackboneGroup) != 0;
  bool groupB = (b->flags & kFlagBackboneGroup) != 0;
  if (groupA != groupB) return groupA ? -1 : 1;
  if (groupA) {
    int rank = BackboneRank(a->flags) - BackboneRank(b->flags);
    if (rank != 0) return rank;
  }
  for (int i : {2, 3}) {
    int rank = NameCharacterRank(a->name[i]) - NameCharacterRank(b->name[i]);
    if (rank != 0) return rank;
  }
  if (a->name[0] != b->name[0]) {
    return static_cast<unsigned char>(a->name[0]) - static_cast<unsigned char>(b->name[0]);
  }
  return ElementNumber(a->name) - ElementNumber(b->name);
}

}  // namespace pelorvaine

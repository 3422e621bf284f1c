// The block pool of single position records.
#include "compare/position_record.h"

#include <mutex>
#include <vector>

namespace pelorvaine {

namespace {

constexpr unsigned kPoolBlockRecords = 1024;

// Free slots threaded through the slots themselves; blocks are never
// released and stay reachable.
struct RecordPool {
  std::mutex lock;
  void* freeList = nullptr;
  std::vector<void*> blocks;
};

// The local static is built on the first call, under the language's thread-safe initialisation, so
// records can be created even while other static objects are still being set up.
RecordPool& Pool() {
  static RecordPool pool;
  return pool;
}

}  // namespace

// A size other than PositionRecord's, as a derived class would ask for, goes to the general
// allocator. operator delete makes the same test, so memory returns to where it came from.
void* PositionRecord::operator new(std::size_t size) {
  if (size != sizeof(PositionRecord)) return ::operator new(size);
  RecordPool& pool = Pool();
  std::lock_guard<std::mutex> hold(pool.lock);
  if (pool.freeList == nullptr) {
    char* block = static_cast<char*>(::operator new(kPoolBlockRecords * sizeof(PositionRecord)));
    pool.blocks.push_back(block);
    // Slot 0 is left off the list because it goes straight to the caller. Pushing 1023 down to 1
    // makes later calls receive ascending addresses.
    for (unsigned i = kPoolBlockRecords - 1; i >= 1; --i) {
      void* slot = block + i * sizeof(PositionRecord);
      *static_cast<void**>(slot) = pool.freeList;
      pool.freeList = slot;
    }
    return block;
  }
  void* slot = pool.freeList;
  pool.freeList = *static_cast<void**>(slot);
  return slot;
}

void PositionRecord::operator delete(void* p, std::size_t size) {
  if (p == nullptr) return;
  if (size != sizeof(PositionRecord)) {
    ::operator delete(p);
    return;
  }
  RecordPool& pool = Pool();
  std::lock_guard<std::mutex> hold(pool.lock);
  *static_cast<void**>(p) = pool.freeList;
  // The slot freed last is the next one handed out.
  pool.freeList = p;
}

unsigned CountCalphaRecords(const PositionRecord* records, unsigned n) {
  unsigned count = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (records[i].atomIndex == 1) ++count;
  }
  return count;
}

}  // namespace pelorvaine

// Merge sort of an intrusive singly linked list on four tapes: records are
// relinked in place and nothing is allocated.
#include "support/list_sort.h"

#include <cstring>

namespace pelorvaine {

namespace {

struct Tape {
  void* first = nullptr;
  void* last = nullptr;
  unsigned long count = 0;
};

// The link word is read and written through memcpy, since the records are
// of the caller's types.
class Links {
 public:
  explicit Links(unsigned index) : offset_(index * sizeof(void*)) {}

  void* Next(void* record) const {
    void* next;
    std::memcpy(&next, static_cast<char*>(record) + offset_, sizeof next);
    return next;
  }

  void SetNext(void* record, void* next) const {
    std::memcpy(static_cast<char*>(record) + offset_, &next, sizeof next);
  }

  void PushFront(Tape& tape, void* record) const {
    SetNext(record, tape.first);
    tape.first = record;
    ++tape.count;
  }

  void* PopFront(Tape& tape) const {
    void* record = tape.first;
    tape.first = Next(record);
    --tape.count;
    return record;
  }

  void Append(Tape& tape, void* record) const {
    if (tape.count == 0) {
      tape.first = record;
    } else {
      SetNext(tape.last, record);
    }
    tape.last = record;
    ++tape.count;
  }

 private:
  std::size_t offset_;
};

}  // namespace

void* SortLinkedList(void* head, unsigned index, int (*compare)(void* a, void* b, void* context),
                     void* context, unsigned long* count) {
  const Links links(index);
  Tape tapes[4];

  // Distribution: records alternate between tapes 0 and 1, each pushed at
  // the front.
  unsigned long k = 0;
  for (void* record = head; record != nullptr; ++k) {
    void* next = links.Next(record);
    links.PushFront(tapes[k % 2], record);
    record = next;
  }

  unsigned base = 0;
  unsigned long block = 1;
  while (tapes[base + 1].count > 0) {
    unsigned dest = base ^ 2;
    tapes[dest].count = 0;
    tapes[dest + 1].count = 0;
    Tape& in0 = tapes[base];
    Tape& in1 = tapes[base + 1];
    while (in0.count > 0) {
      // Merge one block of each input tape onto the current output tape.
      unsigned long k0 = block;
      unsigned long k1 = block;
      for (;;) {
        const bool more0 = k0 > 0 && in0.count > 0;
        const bool more1 = k1 > 0 && in1.count > 0;
        if (!more0 && !more1) break;
        if (!more0 || (more1 && compare(in0.first, in1.first, context) > 0)) {
          links.Append(tapes[dest], links.PopFront(in1));
          --k1;
        } else {
          links.Append(tapes[dest], links.PopFront(in0));
          --k0;
        }
      }
      dest ^= 1;
    }
    base ^= 2;
    block *= 2;
  }

  Tape& result = tapes[base];
  if (result.count > 1) links.SetNext(result.last, nullptr);
  if (count != nullptr) *count = result.count;
  return result.count > 0 ? result.first : nullptr;
}

}  // namespace pelorvaine

// Merge sort of an intrusive singly linked list, relinking records in place.
#ifndef PELORVAINE_SUPPORT_LIST_SORT_H
#define PELORVAINE_SUPPORT_LIST_SORT_H

namespace pelorvaine {

// Sorts the list starting at head, in which pointer-sized word number index
// of every record is the link to the next record; returns the new head.
// compare (a, b, context) > 0 means a must follow b. When count is not null
// it receives the number of records. Records that compare equal do not keep
// their input order. Only the next links are rewritten.
void* SortLinkedList(void* head, unsigned index, int (*compare)(void* a, void* b, void* context),
                     void* context, unsigned long* count);

}  // namespace pelorvaine

#endif

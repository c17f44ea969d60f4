// A character's queue of timed action records: a fixed ring of 100 records
// kept in time order. The host reads the ring directly and takes records from
// the head; the library only adds and clears.
#pragma once

#include <cstdint>

#include "Characters/tagACTION_BUFFER.h"

class V_EXPORT CActionBuffer {
 public:
  enum { MAX_ACTION_BUFFER = 100 };

  CActionBuffer();
  virtual ~CActionBuffer();
  CActionBuffer(const CActionBuffer&) = default;
  CActionBuffer& operator=(const CActionBuffer&) = default;

  // Inserts a copy in time order, behind records of equal time. Returns 1 when
  // inserted, 0 when the queue was full (the record is dropped).
  int Add(const tagACTION_BUFFER& record);
  // Zeroes every byte of all records (capacity fields read 0 afterwards) and
  // empties the queue.
  void Clear();

  int GetCount() const { return m_byCount; }
  int GetHead() const { return m_byHead; }
  // Record at logical position p (0 = earliest); null when p is outside the queue.
  tagACTION_BUFFER* GetAt(int position);
  const tagACTION_BUFFER* GetAt(int position) const { return const_cast<CActionBuffer*>(this)->GetAt(position); }
  // Ring slot access (0..99).
  tagACTION_BUFFER& GetSlot(int slot) { return m_Records[slot]; }
  const tagACTION_BUFFER& GetSlot(int slot) const { return m_Records[slot]; }
  // The consumer's step: copies the earliest record out (when out is given),
  // advances the head and lowers the count. False when the queue is empty.
  bool PopFront(tagACTION_BUFFER* out = nullptr);

 protected:
  tagACTION_BUFFER m_Records[MAX_ACTION_BUFFER];
  uint8_t m_byHead;
  uint8_t m_byCount;
};

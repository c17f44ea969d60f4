// The record container of a per-entity effect manager: records owned in the order
// they were added, at most one per entity, each holding its entity weakly. A record
// whose entity (or particle effect) is gone counts for nothing: searches and counts
// skip it and PurgeGone deletes it. A record always leaves the list before its
// destructor runs, so a destructor that asks the managers about its entity finds the
// lists consistent.
//
// The render loops walk the records and draw each (a call out: a pass's callback may add
// or remove records, or delete the manager and with it the list). ForEach calls the
// records listed when it starts and still listed at their turn (VReentrantList): a
// record added meanwhile waits for the next walk, one removed is not touched again, and
// a list destroyed meanwhile ends the walk. The body touches its record only before its
// call out: a record removed from inside its own call is deleted at once.
//
// T provides GetEntity() (null once the entity is gone) and IsGone().
#pragma once

#include <memory>
#include <vector>

#include "Base/VReentrantList.h"

class VisBaseEntity_cl;

template <class T>
class VEntityEffectRecordList {
 public:
  VEntityEffectRecordList() = default;
  ~VEntityEffectRecordList() { RemoveAll(); }
  VEntityEffectRecordList(const VEntityEffectRecordList&) = delete;
  VEntityEffectRecordList& operator=(const VEntityEffectRecordList&) = delete;

  // The record of the entity, or null (also for a null entity).
  T* Find(const VisBaseEntity_cl* pEntity) const {
    if (!pEntity) return nullptr;
    for (size_t i = 0; i < GetSlotCount(); ++i)
      if (T* r = GetAt(i); !r->IsGone() && r->GetEntity() == pEntity) return r;
    return nullptr;
  }
  T* Append(std::unique_ptr<T> pRecord) {
    T* r = pRecord.release();
    m_Records.Add(r);
    return r;
  }
  // Deletes the first record that satisfies pred; false when none does.
  template <class Pred>
  bool RemoveFirst(Pred pred) {
    for (size_t i = 0; i < GetSlotCount(); ++i) {
      T* r = GetAt(i);
      if (r->IsGone() || !pred(*r)) continue;
      TakeAt(i);  // the record is destroyed here, out of the list
      return true;
    }
    return false;
  }
  bool Remove(const VisBaseEntity_cl* pEntity) {
    return pEntity && RemoveFirst([&](const T& r) { return r.GetEntity() == pEntity; });
  }
  // Takes the record at index out of the list (the caller destroys it).
  std::unique_ptr<T> TakeAt(size_t index) {
    T* r = GetAt(index);
    m_Records.Remove(r);
    return std::unique_ptr<T>(r);
  }
  // Deletes every record; the list is empty before the first destructor runs.
  void RemoveAll() {
    std::vector<std::unique_ptr<T>> taken;
    taken.reserve(GetSlotCount());
    for (size_t i = 0; i < GetSlotCount(); ++i) taken.emplace_back(GetAt(i));
    m_Records.Clear();
  }
  // Deletes the records whose entity is gone (once they all left the list).
  void PurgeGone() {
    std::vector<std::unique_ptr<T>> gone;
    for (size_t i = 0; i < GetSlotCount();) {
      if (GetAt(i)->IsGone()) gone.push_back(TakeAt(i));
      else ++i;
    }
  }
  // Records whose entity is still there.
  int GetCount() const {
    int n = 0;
    for (size_t i = 0; i < GetSlotCount(); ++i) n += GetAt(i)->IsGone() ? 0 : 1;
    return n;
  }
  size_t GetSlotCount() const { return (size_t)m_Records.GetCount(); }
  T* GetAt(size_t index) const { return m_Records.Get((int)index); }
  // The live records in order.
  std::vector<T*> GetLive() const {
    std::vector<T*> out;
    for (size_t i = 0; i < GetSlotCount(); ++i)
      if (T* r = GetAt(i); !r->IsGone()) out.push_back(r);
    return out;
  }
  // Calls fn(T*) on every record listed now (gone ones included) while it is still listed
  // at its turn; false when a call destroyed the list.
  template <class F>
  bool ForEach(F&& fn) {
    return m_Records.ForEach(fn);
  }

 private:
  VReentrantList<T> m_Records;  // owned: deleted once they left the list
};

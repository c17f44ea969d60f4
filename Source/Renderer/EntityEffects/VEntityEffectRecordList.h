// The record container of a per-entity effect manager: records owned in the order
// they were added, at most one per entity, each holding its entity weakly. A record
// whose entity (or particle effect) is gone counts for nothing: searches and counts
// skip it and PurgeGone deletes it. A record always leaves the list before its
// destructor runs, so a destructor that asks the managers about its entity finds the
// lists consistent.
//
// T provides GetEntity() (null once the entity is gone) and IsGone().
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

class VisBaseEntity_cl;

template <class T>
class VEntityEffectRecordList {
 public:
  // The record of the entity, or null (also for a null entity).
  T* Find(const VisBaseEntity_cl* pEntity) const {
    if (!pEntity) return nullptr;
    for (const std::unique_ptr<T>& r : m_Records)
      if (!r->IsGone() && r->GetEntity() == pEntity) return r.get();
    return nullptr;
  }
  T* Append(std::unique_ptr<T> pRecord) {
    m_Records.push_back(std::move(pRecord));
    return m_Records.back().get();
  }
  // Deletes the first record that satisfies pred; false when none does.
  template <class Pred>
  bool RemoveFirst(Pred pred) {
    auto it = std::find_if(m_Records.begin(), m_Records.end(), [&](const std::unique_ptr<T>& r) { return !r->IsGone() && pred(*r); });
    if (it == m_Records.end()) return false;
    std::unique_ptr<T> taken = std::move(*it);
    m_Records.erase(it);
    return true;  // the record is destroyed here, out of the list
  }
  bool Remove(const VisBaseEntity_cl* pEntity) {
    return pEntity && RemoveFirst([&](const T& r) { return r.GetEntity() == pEntity; });
  }
  // Takes the record at index out of the list (the caller destroys it).
  std::unique_ptr<T> TakeAt(size_t index) {
    std::unique_ptr<T> taken = std::move(m_Records[index]);
    m_Records.erase(m_Records.begin() + (ptrdiff_t)index);
    return taken;
  }
  // Deletes every record; the list is empty before the first destructor runs.
  void RemoveAll() {
    std::vector<std::unique_ptr<T>> taken;
    taken.swap(m_Records);
    taken.clear();
  }
  // Deletes the records whose entity is gone.
  void PurgeGone() {
    std::vector<std::unique_ptr<T>> gone;
    for (size_t i = 0; i < m_Records.size();) {
      if (m_Records[i]->IsGone()) gone.push_back(TakeAt(i));
      else ++i;
    }
  }
  // Records whose entity is still there.
  int GetCount() const {
    return (int)std::count_if(m_Records.begin(), m_Records.end(), [](const std::unique_ptr<T>& r) { return !r->IsGone(); });
  }
  size_t GetSlotCount() const { return m_Records.size(); }
  T* GetAt(size_t index) const { return m_Records[index].get(); }
  // The live records in order.
  std::vector<T*> GetLive() const {
    std::vector<T*> out;
    for (const std::unique_ptr<T>& r : m_Records)
      if (!r->IsGone()) out.push_back(r.get());
    return out;
  }

 private:
  std::vector<std::unique_ptr<T>> m_Records;
};

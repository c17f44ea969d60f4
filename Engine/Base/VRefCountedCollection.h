// An ordered collection holding one reference to each element (an element is in
// it at most once). Adding, removing and asking take constant time. Clearing lets
// the elements go only after the collection is empty, so an element whose release
// reaches back into the collection finds it in a consistent state.
//
// ForEach walks the collection without copying it: what a call does to the
// collection (add, remove, clear, walk again) is safe, an element removed meanwhile
// is skipped, one added meanwhile waits for the next walk, and each element is held
// for the length of its call (VReentrantList).
#pragma once

#include "Base/VReentrantList.h"
#include "Base/VRefCounter.h"

template <class T>
class VRefCountedCollection {
 public:
  // False when the element is null or already in the collection.
  bool AddUnique(T* pElement) { return m_Elements.Add(pElement); }
  // False when the element is not in the collection.
  bool Remove(const T* pElement) { return m_Elements.Remove(pElement); }
  bool Contains(const T* pElement) const { return m_Elements.Contains(pElement); }
  int Count() const { return m_Elements.GetCount(); }
  T* GetAt(int i) const { return m_Elements.Get(i); }
  void Clear() { m_Elements.Clear(); }
  void Reserve(int count) { m_Elements.Reserve(count > 0 ? (size_t)count : 0); }

  // Calls fn(T*) on every element in the collection now, in order, each while it is
  // still in it at its turn. False when a call destroyed the collection.
  template <class F>
  bool ForEach(F&& fn) {
    return m_Elements.ForEach(fn);
  }
  bool IsWalking() const { return m_Elements.IsWalking(); }

 private:
  VReentrantList<T, VSmartPtr<T>> m_Elements;
};

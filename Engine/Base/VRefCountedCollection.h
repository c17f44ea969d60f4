// An ordered collection holding one reference to each element (an element is in
// it at most once). Clearing lets the elements go only after the collection is
// empty, so an element whose release reaches back into the collection finds it
// in a consistent state.
#pragma once

#include <algorithm>
#include <vector>

#include "Base/VRefCounter.h"

template <class T>
class VRefCountedCollection {
 public:
  // False when the element is null or already in the collection.
  bool AddUnique(T* pElement) {
    if (!pElement || Contains(pElement)) return false;
    m_Elements.emplace_back(pElement);
    return true;
  }
  // False when the element is not in the collection.
  bool Remove(T* pElement) {
    auto it = std::find_if(m_Elements.begin(), m_Elements.end(), [pElement](const VSmartPtr<T>& e) { return e.GetPtr() == pElement; });
    if (it == m_Elements.end()) return false;
    VSmartPtr<T> keep = std::move(*it);
    m_Elements.erase(it);
    return true;
  }
  bool Contains(const T* pElement) const {
    for (const VSmartPtr<T>& e : m_Elements)
      if (e.GetPtr() == pElement) return true;
    return false;
  }
  int Count() const { return (int)m_Elements.size(); }
  T* GetAt(int i) const { return i >= 0 && i < Count() ? m_Elements[(size_t)i].GetPtr() : nullptr; }
  void Clear() {
    std::vector<VSmartPtr<T>> gone;
    gone.swap(m_Elements);
  }
  // A copy holding its own references: safe to walk while elements come and go.
  std::vector<VSmartPtr<T>> Snapshot() const { return m_Elements; }

 private:
  std::vector<VSmartPtr<T>> m_Elements;
};

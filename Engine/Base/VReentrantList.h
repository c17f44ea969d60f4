// An ordered list of objects, each at most once, walked by per-frame loops that call
// code which may come back and change the list: add, remove or clear it, or walk it
// again. A walk calls every object listed when the walk starts and still listed when
// its turn comes; objects added meanwhile wait for the next walk. While a walk runs
// nothing moves in the list: a removed object leaves a hole, closed once the last walk
// returns. Adding, removing and asking take constant time (an index of the places),
// a walk costs time in proportion to the list and allocates nothing.
//
// Ref is how the list holds an object: T* (the owner takes an object out of the list
// before it goes) or VSmartPtr<T> (the list holds a reference; a walk holds one more on
// the object it is calling, so an object removed from inside its own call lives until
// the call returns, and a reference the list lets go of is dropped only once the list
// is consistent again).
//
// The list itself may go while it is walked (its owner destroyed by a call): every
// walk under way then ends at once, without touching it again, and tells its caller
// so, who must not touch the owner either.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Base/VDispatch.h"
#include "Base/VPointerMap.h"
#include "Base/VRefCounter.h"

template <class T, class Ref = T*>
class VReentrantList {
 public:
  VReentrantList() = default;
  // The references go once the list is empty: an object that takes itself out as it
  // goes finds nothing to take.
  ~VReentrantList() {
    for (Walk* w = m_pWalk; w; w = w->m_pOuter) w->m_bListGone = true;
    m_pWalk = nullptr;
    Clear();
  }
  VReentrantList(const VReentrantList&) = delete;
  VReentrantList& operator=(const VReentrantList&) = delete;

  // False when the object is null or listed already.
  bool Add(T* pObject) {
    if (!pObject || m_Index.Contains(pObject)) return false;
    if (!m_pWalk) DropTrailingHoles();
    m_Index.Set(pObject, m_Items.size());
    m_Items.emplace_back(pObject);
    return true;
  }

  // False when the object is not listed.
  bool Remove(const T* pObject) {
    const size_t* place = m_Index.Find(pObject);
    if (!place) return false;
    const size_t at = *place;
    m_Index.Erase(pObject);
    [[maybe_unused]] Ref gone = std::move(m_Items[at]);
    m_Items[at] = Ref();
    ++m_iHoles;
    if (!m_pWalk && m_iHoles * 2 > m_Items.size()) Compact();
    return true;  // the list's reference goes here, after the list is whole again
  }

  // Takes every object out; with references, they go once the list is empty.
  void Clear() {
    std::vector<Ref> gone;
    if (m_pWalk) {
      gone.reserve(m_Index.Size());
      for (Ref& r : m_Items)
        if (RawOf(r)) {
          gone.push_back(std::move(r));
          r = Ref();
          ++m_iHoles;
        }
    } else {
      gone.swap(m_Items);
      m_iHoles = 0;
    }
    m_Index.Clear();
  }

  // Takes out every listed object that pick(T*) chooses (pick only reads: it must not
  // change the list or call out); with references, they go once the list is consistent
  // again. How many went.
  template <class P>
  int RemoveIf(P&& pick) {
    std::vector<Ref> gone;
    for (Ref& r : m_Items) {
      T* p = RawOf(r);
      if (!p || !pick(p)) continue;
      m_Index.Erase(p);
      gone.push_back(std::move(r));
      r = Ref();
      ++m_iHoles;
    }
    if (!m_pWalk && m_iHoles) Compact();
    return (int)gone.size();
  }

  // Calls f(T*) on every listed object in list order, without a walk: f only reads (it
  // must not change the list or call out).
  template <class F>
  void Visit(F&& f) const {
    for (const Ref& r : m_Items)
      if (T* p = RawOf(r)) f(p);
  }

  // Room for this many objects without growing.
  void Reserve(size_t count) {
    m_Items.reserve(count);
    m_Index.Reserve(count);
  }

  bool Contains(const T* pObject) const { return m_Index.Contains(pObject); }
  int GetCount() const { return (int)m_Index.Size(); }
  bool IsEmpty() const { return m_Index.Size() == 0; }
  // The i-th listed object in list order, or null.
  T* Get(int i) const {
    if (i < 0 || i >= GetCount()) return nullptr;
    if (m_iHoles && !m_pWalk) Compact();
    if (!m_iHoles) return RawOf(m_Items[(size_t)i]);
    for (const Ref& r : m_Items)
      if (RawOf(r) && i-- == 0) return RawOf(r);
    return nullptr;
  }

  // Calls fn(T*) on every object listed now, in list order, each while it is still
  // listed at its turn. False when a call destroyed the list (the walk ended there).
  template <class F>
  bool ForEach(F&& fn) {
    const size_t count = m_Items.size();
    WalkScope scope(*this);  // also ends the walk when a call unwinds
    bool heard = false;
    for (size_t i = 0; i < count; ++i) {
      if (!RawOf(m_Items[i])) continue;
      if (!heard) {
        // The walk's calls out are heard once, where the first call would run: the walk
        // is known to the list by then, as it is to every call's callee.
        heard = true;
        scope.m_Dispatch.Hear();
        if (scope.m_Walk.m_bListGone) return false;
        if (!RawOf(m_Items[i])) continue;
      }
      Ref hold = m_Items[i];
      fn(RawOf(hold));
      if (scope.m_Walk.m_bListGone) return false;
    }
    return true;
  }

  bool IsWalking() const { return m_pWalk != nullptr; }

 private:
  // A walk under way, on the stack of ForEach; the innermost is linked to the ones it
  // runs inside.
  struct Walk {
    Walk* m_pOuter;
    bool m_bListGone;
  };
// The list knows the walk only while the walk's scope lasts (its end takes it back, and a
// list that went is not touched); gcc cannot see that end through the early returns.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  struct WalkScope {
    explicit WalkScope(VReentrantList& list) : m_List(list), m_Walk{list.m_pWalk, false} { list.m_pWalk = &m_Walk; }
    ~WalkScope() {
      if (m_Walk.m_bListGone) return;
      m_List.m_pWalk = m_Walk.m_pOuter;
      if (!m_List.m_pWalk && m_List.m_iHoles) m_List.Compact();
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
    VReentrantList& m_List;
    Walk m_Walk;
    VDispatchScope m_Dispatch{VDispatchScope::HeardLater{}};  // the calls of a walk are calls out (VDispatch.h)
  };
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  static T* RawOf(T* p) { return p; }
  static T* RawOf(const VSmartPtr<T>& p) { return p.GetPtr(); }

  void DropTrailingHoles() {
    while (!m_Items.empty() && !RawOf(m_Items.back())) {
      m_Items.pop_back();
      --m_iHoles;
    }
  }

  void Compact() const {
    size_t to = 0;
    for (size_t from = 0; from < m_Items.size(); ++from) {
      T* p = RawOf(m_Items[from]);
      if (!p) continue;
      if (to != from) {
        m_Items[to] = std::move(m_Items[from]);
        m_Index.Set(p, to);
      }
      ++to;
    }
    m_Items.resize(to);
    m_iHoles = 0;
  }

  // The holes close when asked for by place; the list stays the same list.
  mutable std::vector<Ref> m_Items;     // list order; null holes
  mutable VPointerMap<size_t, true> m_Index;  // each listed object's place in m_Items
  mutable size_t m_iHoles = 0;
  Walk* m_pWalk = nullptr;  // the innermost walk under way
};

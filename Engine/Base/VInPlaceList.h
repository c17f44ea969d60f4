// A list of values (weak references, records, entries) in the order they were listed, which
// its owner's clean-ups walk in place while what they call may change it: take elements out,
// list new ones, or start a clean-up of its own (docs/engine/base-library.md).
//
// A clean-up (TakeEach) takes out, in list order, every element listed when it began and still
// listed at its turn, each just before it hands it to its callee: the elements it has not
// reached stay listed as they are, for a callee to find, take out or walk. One a callee took
// out is not reached, one a callee listed is not reached either (it waits for the next
// clean-up), and a clean-up a callee starts on the same list goes on along it. A callee's
// exception leaves on the list exactly what the callees left there. Each element keeps the
// number it was listed under (numbers grow along the list: elements are appended, and taking
// one out keeps the order of the others), and a clean-up knows its elements by the last number
// given out when it began: nothing is copied, a clean-up allocates nothing and costs time in
// proportion to the list. The owner outlives every clean-up over its list (an owner that calls
// out holds itself for the operation: VCallOutScope).
//
// Besides, it is a vector: the elements by place (operator[], at, back, iteration), appended at
// the end (push_back, emplace_back), taken out by place (EraseAt) or by a choice (RemoveIf), all
// taken out (clear). An element may be changed in place (its own value); the order changes only
// through these: the numbers stay with the places, so moving elements between places through the
// iterators or by place (a swap, a sort, a rotation) would hand a clean-up elements by the wrong
// numbers, and is not done.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class E>
class VInPlaceList {
  struct Slot {
    E m_Element;
    uint64_t m_iListed;  // the number it was listed under
  };

 public:
  // Goes over the elements (V: E or const E) of the slots.
  template <class V, class S>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<V>;
    using difference_type = std::ptrdiff_t;
    using pointer = V*;
    using reference = V&;

    Iterator() = default;
    explicit Iterator(S* pSlot) : m_pSlot(pSlot) {}
    operator Iterator<const V, const S>() const
      requires(!std::is_const_v<V>)
    {
      return Iterator<const V, const S>(m_pSlot);
    }

    V& operator*() const { return m_pSlot->m_Element; }
    V* operator->() const { return &m_pSlot->m_Element; }
    V& operator[](difference_type n) const { return m_pSlot[n].m_Element; }
    Iterator& operator++() {
      ++m_pSlot;
      return *this;
    }
    Iterator operator++(int) { return Iterator(m_pSlot++); }
    Iterator& operator--() {
      --m_pSlot;
      return *this;
    }
    Iterator operator--(int) { return Iterator(m_pSlot--); }
    Iterator& operator+=(difference_type n) {
      m_pSlot += n;
      return *this;
    }
    Iterator& operator-=(difference_type n) {
      m_pSlot -= n;
      return *this;
    }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(Iterator a, Iterator b) { return a.m_pSlot - b.m_pSlot; }
    friend bool operator==(Iterator a, Iterator b) { return a.m_pSlot == b.m_pSlot; }
    friend std::strong_ordering operator<=>(Iterator a, Iterator b) { return a.m_pSlot <=> b.m_pSlot; }

   private:
    S* m_pSlot = nullptr;
  };
  using iterator = Iterator<E, Slot>;
  using const_iterator = Iterator<const E, const Slot>;
  using value_type = E;

  VInPlaceList() = default;
  VInPlaceList(const VInPlaceList&) = delete;
  VInPlaceList& operator=(const VInPlaceList&) = delete;

  // ------------------------------------------------------------ as a vector
  size_t size() const { return m_Slots.size() - m_iHead; }
  bool empty() const { return size() == 0; }
  E& operator[](size_t i) { return m_Slots[m_iHead + i].m_Element; }
  const E& operator[](size_t i) const { return m_Slots[m_iHead + i].m_Element; }
  E& at(size_t i) { return const_cast<E&>(std::as_const(*this).at(i)); }
  const E& at(size_t i) const {
    if (i >= size()) throw std::out_of_range("VInPlaceList::at");
    return (*this)[i];
  }
  E& back() { return m_Slots.back().m_Element; }
  const E& back() const { return m_Slots.back().m_Element; }
  iterator begin() { return iterator(m_Slots.data() + m_iHead); }
  iterator end() { return iterator(m_Slots.data() + m_Slots.size()); }
  const_iterator begin() const { return const_iterator(m_Slots.data() + m_iHead); }
  const_iterator end() const { return const_iterator(m_Slots.data() + m_Slots.size()); }

  template <class... A>
  E& emplace_back(A&&... args) {
    m_Slots.push_back(Slot{E(std::forward<A>(args)...), ++m_iListings});
    return m_Slots.back().m_Element;
  }
  void push_back(E element) { emplace_back(std::move(element)); }
  void EraseAt(size_t i) { m_Slots.erase(m_Slots.begin() + (std::ptrdiff_t)(m_iHead + i)); }
  // Takes out every element pick(E&) chooses, the others keeping their order (pick must not
  // change the list or call out). How many went.
  template <class P>
  size_t RemoveIf(P&& pick) {
    const auto first = m_Slots.begin() + (std::ptrdiff_t)m_iHead;
    const auto kept = std::remove_if(first, m_Slots.end(), [&pick](Slot& s) { return pick(s.m_Element); });
    const size_t gone = (size_t)(m_Slots.end() - kept);
    m_Slots.erase(kept, m_Slots.end());
    return gone;
  }
  void clear() {
    m_Slots.clear();
    m_iHead = 0;
  }
  void reserve(size_t count) { m_Slots.reserve(count); }

  // ------------------------------------------------------------ the clean-up
  // The number the latest element was listed under: a clean-up that began now takes the
  // elements listed under it or before.
  uint64_t Listing() const { return m_iListings; }

  // Takes out, in list order, each element listed under `listing` or before and still listed at
  // its turn, and hands it to take(E&) just after (it is out of the list by then). take answers
  // whether the clean-up goes on. False when take ended it.
  template <class F>
  bool TakeEach(uint64_t listing, F&& take) {
    const WalkScope walk(*this);
    // A callee takes elements out and lists new ones after those listed before it, and a
    // clean-up it starts takes from the front too: the front is this clean-up's next element
    // while it was listed under `listing` or before.
    while (m_iHead < m_Slots.size() && m_Slots[m_iHead].m_iListed <= listing) {
      E taken = std::move(m_Slots[m_iHead].m_Element);
      ++m_iHead;
      if (!take(taken)) return false;
    }
    return true;
  }
  // The same for every element listed when it begins.
  template <class F>
  bool TakeEach(F&& take) {
    return TakeEach(m_iListings, std::forward<F>(take));
  }

 private:
  // The elements taken from the front lie before m_iHead until the last clean-up under way is
  // over, however it ends; then they leave the vector at once.
  struct WalkScope {
    explicit WalkScope(VInPlaceList& list) : m_List(list) { ++m_List.m_iWalks; }
    ~WalkScope() {
      if (--m_List.m_iWalks > 0 || m_List.m_iHead == 0) return;
      m_List.m_Slots.erase(m_List.m_Slots.begin(), m_List.m_Slots.begin() + (std::ptrdiff_t)m_List.m_iHead);
      m_List.m_iHead = 0;
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
    VInPlaceList& m_List;
  };

  std::vector<Slot> m_Slots;   // list order; those before m_iHead were taken by a clean-up under way
  size_t m_iHead = 0;
  uint64_t m_iListings = 0;    // the numbers given out (never back: a clean-up's number stays its own)
  int m_iWalks = 0;            // the clean-ups under way
};

// A map from a 32-bit identifier to a small value, kept in one array: open addressing
// with linear probing, so entering, finding and erasing allocate nothing once the
// room is there (Reserve), and emptying it is a constant-time step (a slot counts
// only while it carries the map's current round). The scene manager keeps its
// identifier lookups and the editor's per-frame link tables in such maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
class VIdentifierMap {
 public:
  size_t Size() const { return m_iSize; }

  // Empties the map.
  void Clear() {
    m_iSize = 0;
    if (++m_iRound == 0) {  // after four billion rounds the slots start again from nothing
      for (Slot& slot : m_Slots) slot.m_iRound = 0;
      m_iRound = 1;
    }
  }

  // Room for `count` entries without growing.
  void Reserve(size_t count) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    if (size > m_Slots.size()) Rehash(size);
  }

  // The value of an identifier, or null.
  T* Find(int32_t id) {
    if (m_Slots.empty()) return nullptr;
    for (size_t i = Home(id);; i = (i + 1) & m_iMask) {
      Slot& slot = m_Slots[i];
      if (slot.m_iRound != m_iRound) return nullptr;
      if (slot.m_iID == id) return &slot.m_Value;
    }
  }
  const T* Find(int32_t id) const { return const_cast<VIdentifierMap*>(this)->Find(id); }

  // The value of an identifier, entered with `initial` when it is new.
  T& At(int32_t id, const T& initial = T()) {
    if ((m_iSize + 1) * 2 > m_Slots.size()) Rehash(m_Slots.empty() ? 16 : m_Slots.size() * 2);
    for (size_t i = Home(id);; i = (i + 1) & m_iMask) {
      Slot& slot = m_Slots[i];
      if (slot.m_iRound != m_iRound) {
        slot.m_iID = id;
        slot.m_iRound = m_iRound;
        slot.m_Value = initial;
        ++m_iSize;
        return slot.m_Value;
      }
      if (slot.m_iID == id) return slot.m_Value;
    }
  }

  // Takes an identifier out; false when it is not there.
  bool Erase(int32_t id) {
    if (m_Slots.empty()) return false;
    size_t i = Home(id);
    for (;; i = (i + 1) & m_iMask) {
      if (m_Slots[i].m_iRound != m_iRound) return false;
      if (m_Slots[i].m_iID == id) break;
    }
    // Later entries of the same run move back into the hole, so no search stops short.
    for (size_t j = (i + 1) & m_iMask;; j = (j + 1) & m_iMask) {
      Slot& next = m_Slots[j];
      if (next.m_iRound != m_iRound) break;
      const size_t home = Home(next.m_iID);
      const bool reachable = (j > i) ? (home <= i || home > j) : (home <= i && home > j);
      if (reachable) {
        m_Slots[i] = next;
        i = j;
      }
    }
    m_Slots[i].m_iRound = m_iRound - 1;  // any other round marks it empty
    --m_iSize;
    return true;
  }

 private:
  struct Slot {
    int32_t m_iID = 0;
    uint32_t m_iRound = 0;
    T m_Value = T();
  };

  // Identifiers of a level come in runs (designers number their objects one after
  // another): a run of up to 64 stays side by side in the array, from a place the
  // higher bits scatter, so entering or finding a run touches few cache lines. Any
  // stride still spreads over the whole array.
  size_t Home(int32_t id) const {
    const uint32_t u = (uint32_t)id;
    return (size_t)((((u >> 6) * 2654435761u) >> 7) + (u & 63u)) & m_iMask;
  }

  void Rehash(size_t size) {
    std::vector<Slot> old;
    old.swap(m_Slots);
    const uint32_t round = m_iRound;
    m_Slots.assign(size, Slot());
    m_iMask = size - 1;
    m_iRound = 1;
    m_iSize = 0;
    for (const Slot& slot : old)
      if (slot.m_iRound == round) At(slot.m_iID, slot.m_Value);
  }

  std::vector<Slot> m_Slots;
  size_t m_iMask = 0;
  size_t m_iSize = 0;
  uint32_t m_iRound = 1;
};

// A map from an object's address to a small value, kept in one array: open addressing
// with linear probing, so entering, finding and erasing allocate nothing once the room
// is there (Reserve, or the doubling when it fills). The key is only compared, never
// followed: a look-up with the address of an object that is gone is safe and answers
// whatever the map holds for that address. The engine keeps the membership of its
// entity list and of its live particle effects in such maps.
//
// By default the slots follow the addresses within 64 KiB blocks (see Home), which suits
// objects of a few hundred bytes and more made one after another (entities, effects).
// With bSpread the whole address is mixed instead, for keys that may be small objects
// lying close together (a slot per 256 bytes would gather them into one long run).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class T, bool bSpread = false>
class VPointerMap {
 public:
  size_t Size() const { return m_iSize; }
  bool Empty() const { return m_iSize == 0; }

  // Empties the map (the room stays).
  void Clear() {
    if (m_iSize == 0) return;
    for (Slot& slot : m_Slots) slot = Slot();
    m_iSize = 0;
  }

  // Room for `count` entries without growing.
  void Reserve(size_t count) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    if (size > m_Slots.size()) Rehash(size);
  }

  // The value of an address, or null (a null address is never entered).
  T* Find(const void* key) {
    if (!key || m_iSize == 0) return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & m_iMask) {
      Slot& slot = m_Slots[i];
      if (!slot.m_pKey) return nullptr;
      if (slot.m_pKey == key) return &slot.m_Value;
    }
  }
  const T* Find(const void* key) const { return const_cast<VPointerMap*>(this)->Find(key); }
  bool Contains(const void* key) const { return Find(key) != nullptr; }

  // Enters an address with a value or overwrites its value (a null address is ignored).
  void Set(const void* key, const T& value) {
    if (!key) return;
    if ((m_iSize + 1) * 2 > m_Slots.size()) Rehash(m_Slots.empty() ? 16 : m_Slots.size() * 2);
    for (size_t i = Home(key);; i = (i + 1) & m_iMask) {
      Slot& slot = m_Slots[i];
      if (!slot.m_pKey) {
        slot.m_pKey = key;
        slot.m_Value = value;
        ++m_iSize;
        return;
      }
      if (slot.m_pKey == key) {
        slot.m_Value = value;
        return;
      }
    }
  }

  // Takes an address out; false when it is not there.
  bool Erase(const void* key) {
    if (!key || m_iSize == 0) return false;
    size_t i = Home(key);
    for (;; i = (i + 1) & m_iMask) {
      if (!m_Slots[i].m_pKey) return false;
      if (m_Slots[i].m_pKey == key) break;
    }
    // Later entries of the same run move back into the hole, so no search stops short.
    for (size_t j = (i + 1) & m_iMask;; j = (j + 1) & m_iMask) {
      Slot& next = m_Slots[j];
      if (!next.m_pKey) break;
      const size_t home = Home(next.m_pKey);
      const bool reachable = (j > i) ? (home <= i || home > j) : (home <= i && home > j);
      if (reachable) {
        m_Slots[i] = next;
        i = j;
      }
    }
    m_Slots[i] = Slot();
    --m_iSize;
    return true;
  }

 private:
  struct Slot {
    const void* m_pKey = nullptr;
    T m_Value = T();
  };

  size_t Home(const void* key) const {
    const uint64_t a = (uint64_t)(uintptr_t)key;
    if (bSpread) return (size_t)(((a ^ (a >> 32)) * 0x9E3779B97F4A7C15ull) >> 24) & m_iMask;
    // Objects made one after another lie side by side in memory: within a 64 KiB
    // block the slots follow the addresses (one per 256 bytes), so entering or
    // finding a run of such objects walks the array forwards; the blocks themselves
    // are scattered over the array.
    return (size_t)((((a >> 16) * 0x9E3779B97F4A7C15ull) >> 32) + (a >> 8)) & m_iMask;
  }

  void Rehash(size_t size) {
    std::vector<Slot> old;
    old.swap(m_Slots);
    m_Slots.assign(size, Slot());
    m_iMask = size - 1;
    m_iSize = 0;
    for (const Slot& slot : old)
      if (slot.m_pKey) Set(slot.m_pKey, slot.m_Value);
  }

  std::vector<Slot> m_Slots;
  size_t m_iMask = 0;
  size_t m_iSize = 0;
};

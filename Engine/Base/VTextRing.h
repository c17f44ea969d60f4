// A ring of the last texts: a fixed number of slots and the index of the slot the
// next text goes into, which wraps, so that each new text takes the place of the
// oldest once every slot has been used. A slot keeps its memory for the texts that
// follow, so once the ring has gone round, storing a text no longer than those before
// it allocates nothing; the memory the ring holds is bounded by its slot count times
// the longest text stored.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class VTextRing {
 public:
  // Every slot is there, empty, from the start.
  explicit VTextRing(size_t slots) : m_Slots(slots ? slots : 1) {}

  // The slot the next text goes into (write it there at once); the index moves on.
  std::string& NextSlot() {
    if (m_Slots.empty()) m_Slots.resize(1);  // emptied through GetSlots
    if (m_iWriteIndex >= m_Slots.size()) m_iWriteIndex = 0;
    std::string& slot = m_Slots[m_iWriteIndex];
    if (++m_iWriteIndex == m_Slots.size()) m_iWriteIndex = 0;
    return slot;
  }

  // Calls fn(const std::string&) on the texts oldest first: from the write index to the
  // last slot, then from the first slot up to the write index. Empty slots are skipped.
  template <class F>
  void ForEachText(F&& fn) const {
    const size_t n = m_Slots.size(), at = m_iWriteIndex < n ? m_iWriteIndex : 0;
    for (size_t k = 0; k < n; ++k) {
      const std::string& s = m_Slots[(at + k) % n];
      if (!s.empty()) fn(s);
    }
  }

  // The one way the ring is emptied: every text goes; the slots (with their memory)
  // and the write index stay, so reading oldest first still finds the order.
  void Clear() {
    for (std::string& s : m_Slots) s.clear();
  }

  size_t GetSlotCount() const { return m_Slots.size(); }
  size_t GetWriteIndex() const { return m_iWriteIndex; }
  // The slots themselves, in place order (not age order); a caller may change their
  // texts.
  std::vector<std::string>& GetSlots() { return m_Slots; }
  const std::vector<std::string>& GetSlots() const { return m_Slots; }

 private:
  std::vector<std::string> m_Slots;
  size_t m_iWriteIndex = 0;
};

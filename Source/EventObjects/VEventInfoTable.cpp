/*
 * Keeps records in a vector sorted by key, so lookups are binary searches and insertion must find
 * the sorted place first. Single entries go in through try_emplace, which emplace builds on; Merge
 * joins a whole sorted list in one pass. Insertions and merges can move entries, so earlier
 * iterators and references from at may no longer hold.
 */
#include "EventObjects/VEventInfoTable.h"

#include <algorithm>

namespace {
struct KeyLess {
  bool operator()(const VEventInfoTable::value_type& e, int32_t key) const { return e.first < key; }
};
}  // namespace

VEventInfoTable::iterator VEventInfoTable::find(int32_t iKey) {
  auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), iKey, KeyLess());
  return it != m_Entries.end() && it->first == iKey ? it : m_Entries.end();
}

VEventInfoTable::const_iterator VEventInfoTable::find(int32_t iKey) const {
  auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), iKey, KeyLess());
  return it != m_Entries.end() && it->first == iKey ? it : m_Entries.end();
}

const std::unique_ptr<VEventObjectInfo>& VEventInfoTable::at(int32_t iKey) const {
  // One shared empty pointer, so a miss can still return a reference.
  static const std::unique_ptr<VEventObjectInfo> s_none;
  auto it = find(iKey);
  return it != end() ? it->second : s_none;
}

std::pair<VEventInfoTable::iterator, bool> VEventInfoTable::try_emplace(int32_t iKey) {
  // A key above the last one is appended without a search, so filling in ascending order shifts no
  // entries.
  if (m_Entries.empty() || m_Entries.back().first < iKey) {
    m_Entries.emplace_back(iKey, nullptr);
    return {m_Entries.end() - 1, true};
  }
  auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), iKey, KeyLess());
  if (it != m_Entries.end() && it->first == iKey) return {it, false};
  return {m_Entries.emplace(it, iKey, nullptr), true};
}

std::pair<VEventInfoTable::iterator, bool> VEventInfoTable::emplace(int32_t iKey, std::unique_ptr<VEventObjectInfo> pInfo) {
  auto placed = try_emplace(iKey);
  if (placed.second) placed.first->second = std::move(pInfo);
  return placed;
}

size_t VEventInfoTable::erase(int32_t iKey) {
  auto it = find(iKey);
  if (it == end()) return 0;
  m_Entries.erase(it);
  return 1;
}

void VEventInfoTable::Merge(std::vector<value_type>& entries) {
  // An empty table takes the list over unchecked, so its order and unique keys are the caller's
  // duty.
  if (m_Entries.empty()) {
    m_Entries.swap(entries);
    entries.clear();
    return;
  }
  std::vector<value_type> merged;
  merged.reserve(m_Entries.size() + entries.size());
  auto a = m_Entries.begin();
  auto b = entries.begin();
  while (a != m_Entries.end() || b != entries.end()) {
    // On equal keys the else branch runs: keys 1, 3 merged with 3, 5 give the old 1, the new 3,
    // then 5.
    if (b == entries.end() || (a != m_Entries.end() && a->first < b->first)) {
      merged.push_back(std::move(*a++));
    } else {
      if (a != m_Entries.end() && a->first == b->first) ++a;  // the newer entry replaces it
      merged.push_back(std::move(*b++));
    }
  }
  // The old array, still owning any replaced records, is freed with the local vector on return.
  m_Entries.swap(merged);
  entries.clear();
}

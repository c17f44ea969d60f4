// A table of event object records by an int32 key (the unique identifier),
// owning its records; iteration runs in key order.
//
// The entries lie in one array sorted by key (no node per record): a look-up is a
// binary search, a walk runs over contiguous memory. Single insertions keep the
// order (cheap at the end, a move of the later entries elsewhere); a reader that
// enters many records at once gathers them and hands them over with Merge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "EventObjects/VEventObjectInfo.h"

class VEventInfoTable {
 public:
  typedef std::pair<int32_t, std::unique_ptr<VEventObjectInfo>> value_type;
  typedef std::vector<value_type>::iterator iterator;
  typedef std::vector<value_type>::const_iterator const_iterator;

  VEventInfoTable() = default;
  VEventInfoTable(VEventInfoTable&&) = default;
  VEventInfoTable& operator=(VEventInfoTable&&) = default;
  VEventInfoTable(const VEventInfoTable&) = delete;
  VEventInfoTable& operator=(const VEventInfoTable&) = delete;

  iterator begin() { return m_Entries.begin(); }
  iterator end() { return m_Entries.end(); }
  const_iterator begin() const { return m_Entries.begin(); }
  const_iterator end() const { return m_Entries.end(); }
  size_t size() const { return m_Entries.size(); }
  bool empty() const { return m_Entries.empty(); }
  void clear() { m_Entries.clear(); }
  void reserve(size_t iCount) { m_Entries.reserve(iCount); }

  iterator find(int32_t iKey);
  const_iterator find(int32_t iKey) const;
  size_t count(int32_t iKey) const { return find(iKey) != end() ? 1 : 0; }
  // The record of a key; a null pointer when the key is missing.
  const std::unique_ptr<VEventObjectInfo>& at(int32_t iKey) const;

  // The entry of the key, made empty when missing (second true when made).
  std::pair<iterator, bool> try_emplace(int32_t iKey);
  // Enters a record under a key unless the key is taken (second false: the record is dropped).
  std::pair<iterator, bool> emplace(int32_t iKey, std::unique_ptr<VEventObjectInfo> pInfo);
  iterator erase(iterator it) { return m_Entries.erase(it); }
  size_t erase(int32_t iKey);

  // Enters every entry of a list sorted by key with no key twice (the list is
  // emptied): an entry replaces the table's entry of the same key.
  void Merge(std::vector<value_type>& entries);

 private:
  std::vector<value_type> m_Entries;  // sorted by key, each key once
};

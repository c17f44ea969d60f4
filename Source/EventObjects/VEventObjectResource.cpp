#include "EventObjects/VEventObjectResource.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VDispatch.h"
#include "Base/VFileAccessManager.h"
#include "EventObjects/VEventBatchReader.h"
#include "Plugin/CDebugLog.h"

VEventObjectResource::VEventObjectResource(VResourceManager* pParentManager) : VBaseResourceLump(pParentManager) {}

VEventObjectResource::~VEventObjectResource() = default;

void VEventObjectResource::ClearTables() {
  m_IDTable.clear();
  for (VEventInfoTable& table : m_LevelTables) table.clear();
  m_iCurrentLevel = -1;
}

bool VEventObjectResource::Unload() {
  ClearTables();
  return true;
}

bool VEventObjectResource::Reload() {
  // The reading's warnings and log lines are calls out, where a host may let go of this
  // resource (every resource let go of, a purge): it lives until its tables are filled or
  // emptied.
  VCallOutScope<VEventObjectResource> scope(this);
  ClearTables();
  const char* name = GetFilename();
  // "\Maps\A.vbatch" is read as "Maps\A.vbatch"; a network path "\\host\..." stays whole.
  if ((name[0] == '\\' || name[0] == '/') && name[1] != '\\') ++name;
  if (!ReadBatchFile(name, m_IDTable)) {
    m_IDTable.clear();
    return false;
  }
  return true;
}

bool VEventObjectResource::ReadBatchFile(const char* szFileName, VEventInfoTable& table) {
  if (!szFileName || !*szFileName) return false;
  // The name may be a resource's own (its file name), which a host that hears the warning
  // below may rename: the log line names the file that was read.
  const VString file(szFileName);
  szFileName = file.AsChar();
  // The bytes the file layer reads (into a buffer the read fills at once), parsed from memory.
  std::unique_ptr<char[]> text;
  size_t size = 0;
  const bool found = VFileAccessManager::GetInstance().ReadAll(szFileName, text, size);
  if (!found) VBaseLog::Warning("XML file '%s' not found", szFileName);  // as the XML layer's file read says it
  if (!found || !VEventBatchReader::ParseText(text.get(), size, table, szFileName)) {
    CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: cannot be read", szFileName);
    return false;
  }
  return true;
}

const VEventInfoTable& VEventObjectResource::GetLevelInfoTable(int iLevel, bool bRemember, int iLayerMask) {
  if (iLayerMask < 0) return m_IDTable;
  if (iLevel < 0 || iLevel >= EVENT_LEVEL_COUNT) {
    // The log line is a call out, where a host may let go of this resource: the answer is
    // taken first and nothing of the resource is touched afterwards (the caller holds it).
    const VEventInfoTable& empty = m_EmptyTable;
    CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: level %d is outside 0..%d; no objects", GetFilename(), iLevel,
                                      EVENT_LEVEL_COUNT - 1);
    return empty;
  }
  VEventInfoTable& table = m_LevelTables[iLevel];
  // The records whose identifier does not fit the level are logged once the table is made:
  // a log line is a call out, where a host may reload, unload or let go of this resource,
  // so none is written while the walk holds records of the ID table.
  std::vector<int32_t> unfit;
  if (table.empty() && !m_IDTable.empty()) {
    // The records of the level with their level keys, in the ID table's order; one per
    // key: the higher layer bit wins, the earlier record on a tie. Only the chosen ones
    // are copied, and the table is filled once in key order.
    struct Candidate {
      int32_t m_iKey;
      uint32_t m_iBit;
      const VEventObjectInfo* m_pRecord;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(m_IDTable.size());
    // The records lie apart in memory: each is asked for a few entries ahead of its turn.
    constexpr size_t kAhead = 8;
    for (size_t e = 0; e < m_IDTable.size(); ++e) {
      if (e + kAhead < m_IDTable.size()) __builtin_prefetch((m_IDTable.begin() + (ptrdiff_t)(e + kAhead))->second.get());
      const VEventObjectInfo& record = *(m_IDTable.begin() + (ptrdiff_t)e)->second;
      const uint32_t bit = (uint32_t)record.iLayerBitmask;
      if (bit != 1u && (bit & (uint32_t)iLayerMask) == 0) continue;
      int32_t key = 0;
      if (!ComputeEventLevelID(iLevel, record.m_ID, key)) {
        unfit.push_back(record.m_ID);
        continue;
      }
      candidates.push_back({key, bit, &record});
    }
    // In key order, records of one key in the ID table's order.
    std::vector<uint64_t> order(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
      order[i] = VEventBatchReader::KeyedPosition(candidates[i].m_iKey, (uint32_t)i);
    VEventBatchReader::SortKeyedPositions(order);
    std::vector<VEventInfoTable::value_type> entries;
    entries.reserve(candidates.size());
    for (size_t i = 0; i < order.size();) {
      if (i + kAhead < order.size()) __builtin_prefetch(candidates[(uint32_t)order[i + kAhead]].m_pRecord);
      const Candidate* best = &candidates[(uint32_t)order[i]];
      size_t next = i + 1;
      for (; next < order.size() && candidates[(uint32_t)order[next]].m_iKey == best->m_iKey; ++next)
        if (candidates[(uint32_t)order[next]].m_iBit > best->m_iBit) best = &candidates[(uint32_t)order[next]];
      std::unique_ptr<VEventObjectInfo> clone(best->m_pRecord->Clone());
      clone->m_iGenerateID = best->m_iKey;
      entries.emplace_back(best->m_iKey, std::move(clone));
      i = next;
    }
    table.Merge(entries);
  }
  if (bRemember) m_iCurrentLevel = iLevel;
  if (!unfit.empty()) {
    // Nothing of the resource is touched after the first line (the caller holds it).
    const VString file(GetFilename());
    for (int32_t id : unfit)
      CDebugLog::GetInstance()->ShowLog(1, "Event batch %s: identifier %d does not fit level %d; the object is skipped", file.AsChar(), id,
                                        iLevel);
  }
  return table;
}

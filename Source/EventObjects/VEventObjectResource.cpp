#include "EventObjects/VEventObjectResource.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Base/XMLHelper.h"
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
  // The bytes the file layer reads, parsed from memory.
  std::string text;
  if (!XMLHelper::ReadFile(szFileName, text) || !VEventBatchReader::ParseText(text.data(), text.size(), table, szFileName)) {
    CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: cannot be read", szFileName);
    return false;
  }
  return true;
}

const VEventInfoTable& VEventObjectResource::GetLevelInfoTable(int iLevel, bool bRemember, int iLayerMask) {
  if (iLayerMask < 0) return m_IDTable;
  if (iLevel < 0 || iLevel >= EVENT_LEVEL_COUNT) {
    CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: level %d is outside 0..%d; no objects", GetFilename(), iLevel,
                                      EVENT_LEVEL_COUNT - 1);
    return m_EmptyTable;
  }
  VEventInfoTable& table = m_LevelTables[iLevel];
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
    for (const auto& entry : m_IDTable) {
      const VEventObjectInfo& record = *entry.second;
      const uint32_t bit = (uint32_t)record.iLayerBitmask;
      if (bit != 1u && (bit & (uint32_t)iLayerMask) == 0) continue;
      int32_t key = 0;
      if (!ComputeEventLevelID(iLevel, record.m_ID, key)) {
        CDebugLog::GetInstance()->ShowLog(1, "Event batch %s: identifier %d does not fit level %d; the object is skipped",
                                          GetFilename(), record.m_ID, iLevel);
        continue;
      }
      candidates.push_back({key, bit, &record});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.m_iKey < b.m_iKey; });
    std::vector<VEventInfoTable::value_type> entries;
    entries.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size();) {
      size_t best = i, next = i + 1;
      for (; next < candidates.size() && candidates[next].m_iKey == candidates[i].m_iKey; ++next)
        if (candidates[next].m_iBit > candidates[best].m_iBit) best = next;
      std::unique_ptr<VEventObjectInfo> clone(candidates[best].m_pRecord->Clone());
      clone->m_iGenerateID = candidates[best].m_iKey;
      entries.emplace_back(candidates[best].m_iKey, std::move(clone));
      i = next;
    }
    table.Merge(entries);
  }
  if (bRemember) m_iCurrentLevel = iLevel;
  return table;
}

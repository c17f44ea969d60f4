#include "EventObjects/VEventObjectResource.h"

#include <string>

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
  if (table.empty()) {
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
      auto it = table.find(key);
      if (it != table.end()) {
        if ((uint32_t)it->second->iLayerBitmask >= bit) continue;
        table.erase(it);
      }
      std::unique_ptr<VEventObjectInfo> clone(record.Clone());
      clone->m_iGenerateID = key;
      table.emplace(key, std::move(clone));
    }
  }
  if (bRemember) m_iCurrentLevel = iLevel;
  return table;
}

// Loads and keeps the transition tables, one per (mesh, file).
#pragma once

#include <vector>

#include "Base/VRefCounter.h"

class VDynamicMesh;
class VTransitionTable;

class VISION_APIFUNC VTransitionManager {
 public:
  static VTransitionManager& GlobalManager();
  // Null (warning written) when the file is missing or malformed.
  VTransitionTable* LoadTransitionTable(VDynamicMesh* mesh, const char* fileName);
  int GetTableCount() const { return (int)m_Tables.size(); }
  void RemoveAll() { m_Tables.clear(); }

 private:
  std::vector<VSmartPtr<VTransitionTable>> m_Tables;
};

#include "Vision/Animation/VTransitionManager.h"

#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Vision.h"

VTransitionManager& VTransitionManager::GlobalManager() {
  static VTransitionManager s;
  return s;
}

VTransitionTable* VTransitionManager::LoadTransitionTable(VDynamicMesh* mesh, const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  for (auto& t : m_Tables)
    if (t->GetMesh() == mesh && vstricmp(t->GetFilename(), fileName) == 0) return t.GetPtr();
  std::string text, error;
  if (!VisAnimFileIO::ReadText(fileName, text)) {
    Vision::Error.Warning("Transition file '%s' not found", VisAnimFileIO::StripLeadingSeparator(fileName));
    return nullptr;
  }
  VSmartPtr<VTransitionTable> table = new VTransitionTable(mesh, fileName);
  if (!table->LoadFromText(text, &error)) {
    Vision::Error.Warning("Transition file '%s' is malformed: %s", VisAnimFileIO::StripLeadingSeparator(fileName), error.c_str());
    return nullptr;
  }
  m_Tables.push_back(table);
  return table.GetPtr();
}

#include "EnginePlugin/ActionData/VActionResourceManager.h"

#include <string>

#include "Base/VString.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Vision.h"

VActionResourceManager& VActionResourceManager::GlobalManager() {
  static VActionResourceManager s;
  return s;
}

VActionResourceManager* VActionResourceManager::GetResourceManagerByName(const char* name) {
  VActionResourceManager& m = GlobalManager();
  return m.m_bRegistered && name && vstricmp(name, MANAGER_NAME) == 0 ? &m : nullptr;
}

VActionData* VActionResourceManager::LoadResource(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  for (auto& r : m_Resources)
    if (vstricmp(r->GetFilename(), fileName) == 0) return r.GetPtr();
  std::string text, error;
  if (!VisAnimFileIO::ReadText(fileName, text)) {
    Vision::Error.Warning("Action data '%s' not found", VisAnimFileIO::StripLeadingSeparator(fileName));
    return nullptr;
  }
  VSmartPtr<VActionData> data = new VActionData(fileName);
  if (!data->LoadFromText(text, &error)) {
    Vision::Error.Warning("Action data '%s' is malformed: %s", VisAnimFileIO::StripLeadingSeparator(fileName), error.c_str());
    return nullptr;
  }
  m_Resources.push_back(data);
  return data.GetPtr();
}

bool VActionResourceManager::RemoveResource(VActionData* data) {
  for (size_t i = 0; i < m_Resources.size(); ++i)
    if (m_Resources[i].GetPtr() == data) {
      m_Resources.erase(m_Resources.begin() + (long)i);
      return true;
    }
  return false;
}

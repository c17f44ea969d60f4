#include "EventObjects/VEventObjectResourceManager.h"

#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "Plugin/CDebugLog.h"

namespace {
std::string ResourceKey(const char* szFileName) {
  std::string key(szFileName ? szFileName : "");
  for (char& c : key) c = (c == '\\') ? '/' : (char)tolower((unsigned char)c);
  return key;
}

bool FileExists(const char* szFileName) {
  std::string path(szFileName);
  for (char& c : path)
    if (c == '\\') c = '/';
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

VEventObjectResourceManager& VEventObjectResourceManager::GlobalManager() {
  static VEventObjectResourceManager s_manager;
  return s_manager;
}

VEventObjectResourceManager::~VEventObjectResourceManager() { DeleteAllResources(); }

VEventObjectResource* VEventObjectResourceManager::LoadEventObjectFile(const char* szFileName) {
  if (!szFileName || !*szFileName) return nullptr;
  VString name(szFileName);
  if (!name.EndsWithNoCase(".vbatch")) {
    VString withExtension = name + ".vbatch";
    if (FileExists(withExtension)) name = withExtension;
  }
  if (VEventObjectResource* existing = FindResource(name)) return existing;
  return CreateResource(name);
}

VEventObjectResource* VEventObjectResourceManager::CreateResource(const char* szFileName) {
  VEventObjectResourcePtr resource = new VEventObjectResource(szFileName);
  if (!resource->Reload()) {
    CDebugLog::GetInstance()->ShowLog(0, "EventObjectResourceManager: %s could not be loaded", szFileName);
    return nullptr;
  }
  m_Resources.push_back(resource);
  return resource;
}

VEventObjectResource* VEventObjectResourceManager::FindResource(const char* szFileName) const {
  const std::string key = ResourceKey(szFileName);
  for (const VEventObjectResourcePtr& resource : m_Resources)
    if (ResourceKey(resource->GetFilename()) == key) return resource;
  return nullptr;
}

VEventObjectResource* VEventObjectResourceManager::GetResource(int iIndex) const {
  return (iIndex >= 0 && iIndex < (int)m_Resources.size()) ? m_Resources[iIndex].GetPtr() : nullptr;
}

void VEventObjectResourceManager::DeleteAllResources() { m_Resources.clear(); }

#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"

#include <algorithm>
#include <cctype>

#include "Components/CharacterParticle/CharacterParticleDataManager.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Vision/Vision.h"

namespace {
std::string CacheKey(const char* text) {
  std::string key = text ? text : "";
  for (char& c : key) c = (char)std::tolower((unsigned char)c);
  return key;
}
}  // namespace

VCharacterParticleComponentManager::VCharacterParticleComponentManager() = default;

VCharacterParticleComponentManager::~VCharacterParticleComponentManager() {
  m_Components.clear();
  m_Cache.clear();
}

void VCharacterParticleComponentManager::OneTimeInit() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VCharacterParticleComponentManager::OneTimeDeInit() {
  ClearCache();
  RemoveAll();
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
}

void VCharacterParticleComponentManager::Add(VCharacterParticleComponent* pComponent) {
  if (pComponent && !Contains(pComponent)) m_Components.emplace_back(pComponent);
}

void VCharacterParticleComponentManager::Remove(VCharacterParticleComponent* pComponent) {
  auto it = std::find_if(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
  if (it == m_Components.end()) return;
  // The reference goes after the entry: the component may go with it.
  VSmartPtr<VCharacterParticleComponent> keep = std::move(*it);
  // While the list is walked the entry stays, empty, until the walk ends.
  if (m_iWalking == 0) m_Components.erase(it);
  else m_bHasGaps = true;
}

void VCharacterParticleComponentManager::RemoveAll() {
  if (m_iWalking == 0) {
    // Taken out first: a component that goes may call back into the manager.
    std::vector<VSmartPtr<VCharacterParticleComponent>> gone = std::move(m_Components);
    m_Components.clear();
    return;
  }
  for (auto& c : m_Components) {
    VSmartPtr<VCharacterParticleComponent> keep = std::move(c);
    c = nullptr;
  }
  m_bHasGaps = true;
}


bool VCharacterParticleComponentManager::Contains(const VCharacterParticleComponent* pComponent) const {
  return pComponent &&
         std::any_of(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
}

int VCharacterParticleComponentManager::GetCount() const {
  return (int)std::count_if(m_Components.begin(), m_Components.end(), [](const auto& c) { return c != nullptr; });
}

VCharacterParticleComponent* VCharacterParticleComponentManager::Get(int i) const {
  for (const auto& c : m_Components)
    if (c && i-- == 0) return c.GetPtr();
  return nullptr;
}

void VCharacterParticleComponentManager::GetParticleDataManager(const char* szFile, const char* szChangeFile,
                                                                CharacterParticleDataManager& target) {
  const std::string key = CacheKey(szChangeFile && *szChangeFile ? szChangeFile : szFile);
  auto it = m_Cache.find(key);
  if (it != m_Cache.end()) {
    target = *it->second;
    return;
  }
  if (!target.LoadFromXML(szFile, true)) return;
  target.LoadFromXMLChangeInfo(szChangeFile, true);
  m_Cache[key] = std::make_unique<CharacterParticleDataManager>(target);
}

void VCharacterParticleComponentManager::ClearCache() { m_Cache.clear(); }

void VCharacterParticleComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* sender = pData->m_pSender;
  // An update may add or remove components (its own included): see ForEachComponent.
  if (sender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    ForEachComponent([](VCharacterParticleComponent& c) { c.Update(); });
  } else if (sender == &Vision::Callbacks.OnSceneLoadFinished) {
    ForEachComponent([](VCharacterParticleComponent& c) { c.Init(); });
  } else if (sender == &Vision::Callbacks.OnWorldDeInit) {
    ForEachComponent([](VCharacterParticleComponent& c) { c.Deinit(); });
    RemoveAll();
    ClearCache();
  }
}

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
  m_Components.clear();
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
  m_Components.erase(it);
}

VCharacterParticleComponent* VCharacterParticleComponentManager::Get(int i) const {
  return i >= 0 && i < GetCount() ? m_Components[(size_t)i].GetPtr() : nullptr;
}

bool VCharacterParticleComponentManager::Contains(const VCharacterParticleComponent* pComponent) const {
  return std::any_of(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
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
  // Walked on a copy: an update may add or remove a component.
  const std::vector<VSmartPtr<VCharacterParticleComponent>> components = m_Components;
  if (sender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    for (const auto& c : components) c->Update();
  } else if (sender == &Vision::Callbacks.OnSceneLoadFinished) {
    for (const auto& c : components) c->Init();
  } else if (sender == &Vision::Callbacks.OnWorldDeInit) {
    for (const auto& c : components) c->Deinit();
    m_Components.clear();
    ClearCache();
  }
}

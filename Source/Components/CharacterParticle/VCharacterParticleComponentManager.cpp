/*
 * Routes three engine callbacks to the listed components and keeps loaded particle data for reuse.
 * OneTimeInit registers the manager; from then on OnHandleCallback tells the events apart by their
 * sender and walks the list with one call per component. GetParticleDataManager works apart from
 * that walk and fills the caller's object from the cache, which is emptied together with the list
 * when the world de-initialises.
 */
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"

#include <cctype>

#include "Components/CharacterParticle/CharacterParticleDataManager.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Vision/Vision.h"

namespace {
std::string CacheKey(const char* text) {
  std::string key = text ? text : "";
  // The cast matters because tolower is undefined for negative values, which a plain char may hold
  // for non-ASCII bytes.
  for (char& c : key) c = (char)std::tolower((unsigned char)c);
  return key;
}
}  // namespace

VCharacterParticleComponentManager::VCharacterParticleComponentManager() = default;

VCharacterParticleComponentManager::~VCharacterParticleComponentManager() {
  m_Components.Clear();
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

void VCharacterParticleComponentManager::Add(VCharacterParticleComponent* pComponent) { m_Components.AddUnique(pComponent); }

void VCharacterParticleComponentManager::Remove(VCharacterParticleComponent* pComponent) {
  m_Components.Remove(pComponent);  // the component may go with the collection's reference
}

void VCharacterParticleComponentManager::RemoveAll() { m_Components.Clear(); }

VCharacterParticleComponent* VCharacterParticleComponentManager::Get(int i) const { return m_Components.GetAt(i); }

void VCharacterParticleComponentManager::GetParticleDataManager(const char* szFile, const char* szChangeFile,
                                                                CharacterParticleDataManager& target) {
  // A non-empty change file alone forms the key: Base.xml with Boss.xml is stored under
  // "boss.xml", while a null or empty change file gives "base.xml".
  const std::string key = CacheKey(szChangeFile && *szChangeFile ? szChangeFile : szFile);
  auto it = m_Cache.find(key);
  if (it != m_Cache.end()) {
    target = *it->second;
    return;
  }
  // A failed load returns before anything is stored, so the next request for this key tries the
  // file again.
  if (!target.LoadFromXML(szFile, true)) return;
  target.LoadFromXMLChangeInfo(szChangeFile, true);
  // Stored only after the change info was applied, so a hit needs no second patching.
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
    // Deinit has to run before RemoveAll, since an emptied list would leave this walk nothing to
    // visit.
    ForEachComponent([](VCharacterParticleComponent& c) { c.Deinit(); });
    RemoveAll();
    ClearCache();
  }
}

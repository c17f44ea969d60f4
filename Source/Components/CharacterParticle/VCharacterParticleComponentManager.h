// Holds every character particle component that has an owner and drives them from
// the engine's scene callbacks: components initialise when a scene has loaded, are
// reset when the world de-initialises, and advance every frame. It also caches the
// particle-event data by file key, so that every file is read once.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"

class CharacterParticleDataManager;
class VCharacterParticleComponent;

class V_EXPORT VCharacterParticleComponentManager : public IVisCallbackHandler_cl {
 public:
  static VCharacterParticleComponentManager& GlobalManager();

  VCharacterParticleComponentManager();
  ~VCharacterParticleComponentManager() override;
  VCharacterParticleComponentManager(const VCharacterParticleComponentManager&) = delete;
  VCharacterParticleComponentManager& operator=(const VCharacterParticleComponentManager&) = delete;

  // Hooks the manager on the engine (plug-in start-up), and takes it off again with
  // the cache and the list (shut-down).
  void OneTimeInit();
  void OneTimeDeInit();

  // One reference per component; a component is listed once. Adding, removing and
  // asking take constant time, also while the manager walks its list.
  void Add(VCharacterParticleComponent* pComponent);
  void Remove(VCharacterParticleComponent* pComponent);
  void RemoveAll();
  int GetCount() const { return m_Components.Count(); }
  VCharacterParticleComponent* Get(int i) const;
  bool Contains(const VCharacterParticleComponent* pComponent) const { return m_Components.Contains(pComponent); }

  // Fills target with the data of the file (patched by the change file): from the
  // cache when the key (the change file, or the file) was read before; otherwise
  // read, and cached when it loads.
  void GetParticleDataManager(const char* szFile, const char* szChangeFile, CharacterParticleDataManager& target);
  int GetCachedCount() const { return (int)m_Cache.size(); }
  void ClearCache();

  // Runs fn on each component listed when the walk starts, in list order, without
  // copying the list: a component added meanwhile waits for the next walk, one removed
  // meanwhile is skipped. Each is held while fn runs.
  template <class Fn>
  void ForEachComponent(Fn&& fn) {
    m_Components.ForEach([&fn](VCharacterParticleComponent* c) { fn(*c); });
  }

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VRefCountedCollection<VCharacterParticleComponent> m_Components;
  // Keys compared without regard to letter case (stored in lower case).
  std::map<std::string, std::unique_ptr<CharacterParticleDataManager>> m_Cache;
};

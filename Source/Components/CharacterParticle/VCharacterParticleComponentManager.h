// Holds every character particle component that has an owner and drives them from
// the engine's scene callbacks: components initialise when a scene has loaded, are
// reset when the world de-initialises, and advance every frame. It also caches the
// particle-event data by file key, so that every file is read once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"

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

  // One reference per component; a component is listed once.
  void Add(VCharacterParticleComponent* pComponent);
  void Remove(VCharacterParticleComponent* pComponent);
  int GetCount() const { return (int)m_Components.size(); }
  VCharacterParticleComponent* Get(int i) const;
  bool Contains(const VCharacterParticleComponent* pComponent) const;

  // Fills target with the data of the file (patched by the change file): from the
  // cache when the key (the change file, or the file) was read before; otherwise
  // read, and cached when it loads.
  void GetParticleDataManager(const char* szFile, const char* szChangeFile, CharacterParticleDataManager& target);
  int GetCachedCount() const { return (int)m_Cache.size(); }
  void ClearCache();

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  std::vector<VSmartPtr<VCharacterParticleComponent>> m_Components;
  // Keys compared without regard to letter case (stored in lower case).
  std::map<std::string, std::unique_ptr<CharacterParticleDataManager>> m_Cache;
};

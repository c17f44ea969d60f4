// The game particle that instantiates a prefab file (type 2) at its place when it
// is shown; the prefab's objects are attached to it (they follow it) and are
// disposed, last first, when it is hidden or destroyed. The particle records the
// objects only when it is still there after making them: a made entity's InitFunction
// may remove or release it, and then the objects go at once.
#pragma once

#include "EnginePlugin/VPrefab.h"
#include "Effects/GameParticle_cl.h"

class V_EXPORT GameParticlePrefab_cl : public GameParticle_cl {
 public:
  GameParticlePrefab_cl();
  ~GameParticlePrefab_cl() override;

  // Loads the prefab (always) and instantiates it at the object's place; the objects made
  // join the instance info's list unless the particle was taken away meanwhile (removed
  // or destroyed), in which case they are disposed of at once.
  void Show() override;
  // Dead; the prefab's objects are disposed.
  bool Hide() override;
  // The particle's disposal takes the prefab's objects with it, also when someone still
  // holds the particle.
  void DeInitFunction() override;
  // The fades only run the interpolation (GetAlpha reads it).
  void DoFadeOut() override;
  void DoFadeIn() override;
  // Loads the prefab through the prefab manager when asked; a missing file is reported in the log.
  void SetParticleObjectFile(const char* szFile, bool bLoadNow) override;
  // The fade's value while one runs, else 0 when dead and 1 otherwise.
  float GetAlpha() override;

  VPrefab* GetPrefab() const { return m_spPrefab; }
  const VPrefabInstanceInfo& GetInstanceInfo() const { return m_InstanceInfo; }

  V_DECLARE_DYNCREATE(GameParticlePrefab_cl)
  V_DECLARE_VARTABLE(GameParticlePrefab_cl)
  friend VArchive& operator>>(VArchive& ar, GameParticlePrefab_cl*& pObj);

 private:
  // Disposes the listed objects from last to first (those the engine is already
  // disposing are skipped) and empties the list.
  void DisposeInstances();

  VPrefabPtr m_spPrefab;
  VPrefabInstanceInfo m_InstanceInfo;
};

#include "Effects/GameParticlePrefab_cl.h"

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Effects/VParticleEffectUtil.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(GameParticlePrefab_cl, GameParticle_cl, &g_DawnReaverGameModule)

VArchive& operator>>(VArchive& ar, GameParticlePrefab_cl*& pObj) {
  pObj = static_cast<GameParticlePrefab_cl*>(ar.ReadObject(V_RUNTIME_CLASS(GameParticlePrefab_cl)));
  return ar;
}

START_VAR_TABLE(GameParticlePrefab_cl, GameParticle_cl, "GameParticlePrefab_cl", 0, "GameParticlePrefab_cl")
END_VAR_TABLE

GameParticlePrefab_cl::GameParticlePrefab_cl() : GameParticle_cl(PARTICLEOBJECT_PREFAB) {}

GameParticlePrefab_cl::~GameParticlePrefab_cl() {
  SetOutForGood();
  // The instances' disposal is heard (their components): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of a game particle prefab", [this] {
    if (m_InstanceInfo.m_iInstanceCount > 0) DisposeInstances();
  });
  m_spPrefab = nullptr;
}

void GameParticlePrefab_cl::SetParticleObjectFile(const char* szFile, bool bLoadNow) {
  m_sParticleObjectFile = szFile;
  if (!bLoadNow && !ms_bPreloadResource) return;
  m_spPrefab = VPrefabManager::GlobalManager().LoadPrefab(m_sParticleObjectFile);
  if (!m_spPrefab)
    CDebugLog::GetInstance()->ShowLog(0, "Prefab File is missing. Please check the '%s' Prefab file.", m_sParticleObjectFile.AsChar());
}

void GameParticlePrefab_cl::Show() {
  // The placing asks the anchor's bone (its override) and is heard, and a made entity's
  // InitFunction is the host's (calls out): the particle is held for the show.
  if (IsOnItsWayOut()) return;
  const VCallOutScope<GameParticlePrefab_cl> callsOut(this);
  MarkShown();
  SetParticleObjectFile(VString(m_sParticleObjectFile), true);
  UpdateAttachment(true);
  m_InstanceInfo.m_vInstancePos = GetPosition();
  m_InstanceInfo.m_vInstanceEuler = GetOrientation();
  m_InstanceInfo.m_pParentObject = this;
  if (!m_spPrefab) return;
  // A made entity's InitFunction may take the particle away (remove it, or release the
  // last reference of one the game does not list: it then goes when the show is over). A
  // particle on its way out takes nothing of what was made: that goes now, as it would
  // have gone with the particle.
  const VPrefabPtr prefab = m_spPrefab;
  const VPrefabInstances made = prefab->Instantiate(m_InstanceInfo);
  if (IsOnItsWayOut()) {  // removed meanwhile (taken away), or destroyed there
    VParticleEffectUtil::DisposePrefabInstances(made);
    return;
  }
  VParticleEffectUtil::SetMaker(made, this);  // the particle disposes of them (Hide, its end)
  m_InstanceInfo.Record(made);
}

bool GameParticlePrefab_cl::Hide() {
  m_bDead = true;
  DisposeInstances();
  return true;
}

void GameParticlePrefab_cl::DeInitFunction() {
  // The instances' disposal is heard (their components), which may show the particle again:
  // it is held, and on its way out and makes none while this runs.
  const auto deInit = BeginDeInit();
  GameParticle_cl::DeInitFunction();
  DisposeInstances();
}

void GameParticlePrefab_cl::DisposeInstances() {
  VParticleEffectUtil::DisposePrefabInstances(m_InstanceInfo);
}

void GameParticlePrefab_cl::DoFadeOut() { StartFade(1.0f, 0.0f, m_fFadeOutTime); }

void GameParticlePrefab_cl::DoFadeIn() { StartFade(0.0f, 1.0f, m_fFadeInTime); }

float GameParticlePrefab_cl::GetAlpha() {
  if (m_bFadeActive) return m_FadeLerp.Result();
  return IsDead() ? 0.0f : 1.0f;
}

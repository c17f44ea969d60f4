#include "EnginePlugin/VisParticleGroupManager_cl.h"

#include <algorithm>

#include "Base/VResourceSystem.h"
#include "Vision/Vision.h"

VisParticleGroupManager_cl& VisParticleGroupManager_cl::GlobalManager() {
  static VisParticleGroupManager_cl s_manager;
  return s_manager;
}

VisParticleGroupManager_cl::VisParticleGroupManager_cl() : VResourceManager("ParticleGroupManager") {
  VResourceSystem::RegisterManager(this);
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

VisParticleGroupManager_cl::~VisParticleGroupManager_cl() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  RemoveAll();
  DeleteAllResources();
}

VisParticleEffectFile_cl* VisParticleGroupManager_cl::LoadFromFile(const char* szFileName) {
  return static_cast<VisParticleEffectFile_cl*>(LoadResource(szFileName));
}

VManagedResource* VisParticleGroupManager_cl::CreateResource(const char* szFileName) {
  VisParticleEffectFile_cl* file = new VisParticleEffectFile_cl(this);
  file->SetFilename(szFileName);
  if (!file->EnsureLoaded()) {
    delete file;
    return nullptr;
  }
  return file;
}

bool VisParticleGroupManager_cl::IsLive(const VisParticleEffect_cl* e) const {
  return std::any_of(m_Effects.begin(), m_Effects.end(), [e](const VisParticleEffectPtr& p) { return p.GetPtr() == e; });
}

VisParticleEffect_cl* VisParticleGroupManager_cl::AddEffect(VisParticleEffect_cl* e) {
  if (e && !IsLive(e)) m_Effects.push_back(e);
  return e;
}

void VisParticleGroupManager_cl::RemoveEffect(VisParticleEffect_cl* e) {
  std::erase_if(m_Effects, [e](const VisParticleEffectPtr& p) { return p.GetPtr() == e; });
}

void VisParticleGroupManager_cl::DisposeEffect(VisParticleEffect_cl* e) {
  if (!e) return;
  VisParticleEffectPtr keep(e);  // the instance survives its removal until it is disposed
  RemoveEffect(e);
  if (!e->m_bDisposed) {
    e->m_bDisposed = true;
    e->RemoveAllComponents();
  }
}

void VisParticleGroupManager_cl::RemoveAll() {
  std::vector<VisParticleEffectPtr> all;
  all.swap(m_Effects);
  for (VisParticleEffectPtr& e : all) {
    e->m_bDisposed = true;
    e->RemoveAllComponents();
  }
}

int VisParticleGroupManager_cl::GetParticleGroupCount() const {
  int count = 0;
  for (const VisParticleEffectPtr& e : m_Effects)
    for (int i = 0; i < e->GetParticleGroupCount(); ++i)
      if (ParticleGroupBase_cl* g = e->GetParticleGroup(i); g && !g->IsFinished()) ++count;
  return count;
}

void VisParticleGroupManager_cl::Tick(float dt) {
  // A copy: disposing an instance may release further instances.
  std::vector<VisParticleEffectPtr> live = m_Effects;
  for (VisParticleEffectPtr& e : live) {
    e->Tick(dt);
    if (e->GetRemoveWhenFinished() && e->IsDead()) DisposeEffect(e);
  }
}

void VisParticleGroupManager_cl::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdateLate) {
    IVTimer* timer = Vision::GetTimer();
    Tick(timer ? timer->GetTimeDifference() : 0.0f);
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    RemoveAll();
  }
}

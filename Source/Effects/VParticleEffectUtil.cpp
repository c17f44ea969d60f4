#include "Effects/VParticleEffectUtil.h"

#include "EnginePlugin/VMadeInWorld.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/VisBaseEntity_cl.h"

VisParticleEffectFile_cl* VParticleEffectUtil::LoadEffectFile(const char* file) {
  if (!file || !*file) return nullptr;
  VisParticleEffectFile_cl* f = VisParticleGroupManager_cl::GlobalManager().LoadFromFile(file);
  if (f) f->AddResourceFlag(EFFECT_FILE_FLAG);
  return f;
}

void VParticleEffectUtil::DisposeEffect(VisParticleEffect_cl* effect) {
  if (effect && !effect->IsDisposed()) effect->DisposeObject();
}

void VParticleEffectUtil::DisposeEffect(VSmartPtr<VisParticleEffect_cl>& effect) {
  // The effect leaves its holder before its disposal is heard (its components): a callee's
  // exception there leaves no disposed effect behind in the holder, and an effect a callee
  // gives the holder meanwhile stands.
  const VSmartPtr<VisParticleEffect_cl> gone = effect;
  effect = nullptr;
  DisposeEffect(gone.GetPtr());
}

void VParticleEffectUtil::Seat(VSmartPtr<VisParticleEffect_cl>& slot, VisParticleEffect_cl* made) {
  const VSmartPtr<VisParticleEffect_cl> keep = made;
  const VSmartPtr<VisParticleEffect_cl> meanwhile = slot;
  slot = made;
  if (meanwhile && meanwhile != keep) DisposeEffect(meanwhile.GetPtr());
}

void VParticleEffectUtil::DisposePrefabInstance(VisTypedEngineObject_cl* object) { VMadeInWorld::TakeAway(object); }

void VParticleEffectUtil::DisposePrefabInstances(VPrefabInstanceInfo& info) {
  // The holder lets go of the objects before they go: an effect's or a light's disposal is
  // heard (its components, a call out), where the host may show the instances anew or let go
  // of them again (what it lists meanwhile stands), and a callee's exception leaves none of
  // the objects taken recorded.
  std::vector<VWeakRef<VisTypedEngineObject_cl>> taken;
  taken.swap(info.m_Instances);
  info.m_iInstanceCount = 0;
  VMadeInWorld::TakeAway(taken);
}

void VParticleEffectUtil::DisposePrefabInstances(const VPrefabInstances& made) { VMadeInWorld::TakeAway(made.m_Objects); }

void VParticleEffectUtil::SetMaker(const VPrefabInstances& made, VisTypedEngineObject_cl* maker) {
  for (const VWeakRef<VisTypedEngineObject_cl>& object : made.m_Objects)
    if (VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(object.Get())) entity->SetMaker(maker);
}

void VParticleEffectUtil::SetMaker(const VPrefabInstances& made, const VEntityMakerLife& maker) {
  for (const VWeakRef<VisTypedEngineObject_cl>& object : made.m_Objects)
    if (VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(object.Get())) entity->SetMaker(maker);
}

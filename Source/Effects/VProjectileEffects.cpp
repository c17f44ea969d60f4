#include "Effects/VProjectileEffects.h"

#include "Characters/CMover.h"
#include "Effects/CreateLODParticleEffect.h"
#include "Effects/VParticleEffectUtil.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Sound/VFmodManager.h"

VisParticleEffect_cl* VProjectileEffects::PlayEffect(VisParticleEffectFile_cl* file, const hkvVec3& position, const hkvVec3& orientation,
                                                     bool checks) {
  if (!file) return nullptr;
  return CreateLODParticleEffect(position, file, orientation, 0, checks, checks);
}

VisParticleEffect_cl* VProjectileEffects::PlayEffect(const char* file, const hkvVec3& position, const hkvVec3& orientation, bool checks) {
  return PlayEffect(VParticleEffectUtil::LoadEffectFile(file), position, orientation, checks);
}

void VProjectileEffects::RaiseSoundEvent(const VString& event, const hkvVec3& position) {
  if (event.IsEmpty()) return;
  VFmodEventPlayDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnFmodEventPlay);
  data.m_sEventName = event;
  data.m_vPosition = position;
  QuenvarelCallbacks::Callbacks.OnFmodEventPlay.TriggerCallbacks(&data);
}

VFmodEvent* VProjectileEffects::CreateSoundEvent(const char* event) {
  if (!event || !*event) return nullptr;
  VFmodEvent* e = VFmodManager::GlobalManager().CreateEvent(SOUND_PROJECT, event);
  if (!e && !CMover::m_sSoundProjectName.IsEmpty()) e = VFmodManager::GlobalManager().CreateEvent(CMover::m_sSoundProjectName, event);
  return e;
}

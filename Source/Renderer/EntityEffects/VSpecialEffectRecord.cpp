/*
 * Moves an entity to the special-effect skinning when a record asks for it and back when the
 * record is destroyed, asking the scene manager each time whether another effect is involved.
 */
#include "Renderer/EntityEffects/VSpecialEffectRecord.h"

#include "Plugin/VQuenvarelSceneManager.h"

VSpecialEffectRecord::VSpecialEffectRecord(VisBaseEntity_cl* pEntity, eSpecialEffectType eType, bool bSwitchNow)
    : m_Entity(pEntity), m_eSpecialEffectType(eType) {
  if (bSwitchNow) SwitchToSpecialEffectSkinning();
}

VSpecialEffectRecord::~VSpecialEffectRecord() {
  VisBaseEntity_cl* entity = m_Entity.Get();
  if (!entity || !VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // The search leaves out this record's own manager, so it does not matter whether the record is
  // still listed there.
  if (!sm->IsSpecialEffectsObjectList(m_eSpecialEffectType, entity)) sm->RecoveryEntityAnimConfig(entity);
}

void VSpecialEffectRecord::SwitchToSpecialEffectSkinning() {
  VisBaseEntity_cl* entity = m_Entity.Get();
  if (!entity || !VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (!sm->IsSpecialEffectsProcessing(entity)) sm->SpecialEffectEditAnimConfig(entity);
}

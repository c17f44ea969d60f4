/*
 * Keeps an effect name, a target, two bone names and an offset for a clip of kind PlayEffect, and
 * exchanges them as fields.
 */
#include "CutScene/CutSceneClip_PlayEffect.h"

CutSceneClip_PlayEffect::CutSceneClip_PlayEffect(CutScene* pCutScene) : CutSceneClip(pCutScene, PlayEffect) {}

CutSceneClip* CutSceneClip_PlayEffect::Clone() const { return CloneInto(new CutSceneClip_PlayEffect(GetCutScene())); }

void CutSceneClip_PlayEffect::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEffectName, "EffectName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetAttachBoneName, "TargetAttachBoneName", 12, CutSceneClipFields::IN_CHUNK);
  // The owner's bone is marked XML_ONLY, while the other four fields are marked IN_CHUNK.
  fields.Text(m_sOwnerAttachBoneName, "OwnerAttachBoneName", 13, CutSceneClipFields::XML_ONLY);
  fields.Vector(m_vOffset, "Offset", 14, CutSceneClipFields::IN_CHUNK);
}

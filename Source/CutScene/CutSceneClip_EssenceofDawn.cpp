/*
 * Turns a clip's stored fields into a single request to the host: ExchangeFields exchanges the
 * five values, and Call passes them on together.
 */
#include "CutScene/CutSceneClip_EssenceofDawn.h"

#include "CutScene/CutSceneHostRequest.h"

CutSceneClip_EssenceofDawn::CutSceneClip_EssenceofDawn(CutScene* pCutScene) : CutSceneClip(pCutScene, EssenceofDawn) {}

CutSceneClip* CutSceneClip_EssenceofDawn::Clone() const { return CloneInto(new CutSceneClip_EssenceofDawn(GetCutScene())); }

void CutSceneClip_EssenceofDawn::ExchangeFields(CutSceneClipFields& fields) {
  fields.Flag(m_bVisible, "Visible", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sAnimationName, "AnimationName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 12, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOffset, "Offset", 13, CutSceneClipFields::IN_CHUNK);
  fields.Number(m_fRotation, "Rotation", 16, CutSceneClipFields::IN_CHUNK);
}

// The player is not used, so a null one from CutScene::GetPlayer makes no difference to the
// request.
void CutSceneClip_EssenceofDawn::Call(VisBaseEntity_cl* pPlayer) {
  CutSceneHostRequest::EssenceofDawn(m_bVisible, m_sAnimationName, m_sTargetName, m_vOffset, m_fRotation);
}

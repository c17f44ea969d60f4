/*
 * Sends a clip's stored fields to the host as one request for the local player, after
 * ExchangeFields has exchanged them by name and number.
 */
#include "CutScene/CutSceneClip_MyPlayerAction.h"

#include "CutScene/CutSceneHostRequest.h"

CutSceneClip_MyPlayerAction::CutSceneClip_MyPlayerAction(CutScene* pCutScene) : CutSceneClip(pCutScene, MyPlayerAction) {}

CutSceneClip* CutSceneClip_MyPlayerAction::Clone() const { return CloneInto(new CutSceneClip_MyPlayerAction(GetCutScene())); }

void CutSceneClip_MyPlayerAction::ExchangeFields(CutSceneClipFields& fields) {
  fields.Flag(m_bVisible, "Visible", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sAnimationName, "AnimationName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 12, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOffset, "Offset", 13, CutSceneClipFields::IN_CHUNK);
  fields.Number(m_fRotation, "Rotation", 16, CutSceneClipFields::IN_CHUNK);
  // The one field here marked XML_ONLY, and the only flag exchanged with FLAG_NONZERO_NUMBER.
  fields.Flag(m_bNameTitleVisible, "NameTitleVisible", 17, CutSceneClipFields::XML_ONLY, CutSceneClipFields::FLAG_NONZERO_NUMBER);
}

// The request is built from the clip's own fields alone; pPlayer is not read and may be null.
void CutSceneClip_MyPlayerAction::Call(VisBaseEntity_cl* pPlayer) {
  CutSceneHostRequest::MyPlayerAction(m_bVisible, m_sAnimationName, m_sTargetName, m_vOffset, m_fRotation, m_bNameTitleVisible);
}

/*
 * Adds a name-title flag to the inherited character fields and sends them together to the host in
 * one request when the clip is called.
 */
#include "CutScene/Clips/CutSceneClip_MyPlayerAction.h"

#include "CutScene/Clips/CutSceneHostRequest.h"

CutSceneClip_MyPlayerAction::CutSceneClip_MyPlayerAction(CutScene* pCutScene) : CutSceneCharacterRequestClip(pCutScene, MyPlayerAction) {}

CutSceneClip* CutSceneClip_MyPlayerAction::Clone() const { return CloneInto(new CutSceneClip_MyPlayerAction(GetCutScene())); }

void CutSceneClip_MyPlayerAction::ExchangeFields(CutSceneClipFields& fields) {
  // The inherited fields are listed first to keep file order. The flag after them reads record
  // field 17 as a number, so 1 or 2 sets it and 0 clears it.
  CutSceneCharacterRequestClip::ExchangeFields(fields);
  // The record spells this flag as a number; the chunk file does not carry it.
  fields.Flag(m_bNameTitleVisible, "NameTitleVisible", 17, CutSceneClipFields::XML_ONLY, CutSceneClipFields::FLAG_NONZERO_NUMBER);
}

void CutSceneClip_MyPlayerAction::Call(VisBaseEntity_cl* pPlayer) {
  CutSceneHostRequest::MyPlayerAction(m_bVisible, m_sAnimationName, m_sTargetName, m_vOffset, m_fRotation, m_bNameTitleVisible);
}

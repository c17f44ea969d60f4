/*
 * Sends the character fields inherited from the base class to the host as one request when the
 * clip is called; the player passed in is not used.
 */
#include "CutScene/Clips/CutSceneClip_EssenceofDawn.h"

#include "CutScene/Clips/CutSceneHostRequest.h"

CutSceneClip_EssenceofDawn::CutSceneClip_EssenceofDawn(CutScene* pCutScene) : CutSceneCharacterRequestClip(pCutScene, EssenceofDawn) {}

CutSceneClip* CutSceneClip_EssenceofDawn::Clone() const { return CloneInto(new CutSceneClip_EssenceofDawn(GetCutScene())); }

void CutSceneClip_EssenceofDawn::Call(VisBaseEntity_cl* pPlayer) {
  CutSceneHostRequest::EssenceofDawn(m_bVisible, m_sAnimationName, m_sTargetName, m_vOffset, m_fRotation);
}

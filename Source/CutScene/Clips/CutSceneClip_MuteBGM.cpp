/*
 * Hands its one flag to the host when the clip is called outside the editor. The flag goes over as
 * stored, without inversion, although the request is named for muting.
 */
#include "CutScene/Clips/CutSceneClip_MuteBGM.h"

#include "CutScene/Clips/CutSceneHostRequest.h"
#include "Vision/Vision.h"

CutSceneClip_MuteBGM::CutSceneClip_MuteBGM(CutScene* pCutScene) : CutSceneClip(pCutScene, MuteBGM) {}

CutSceneClip* CutSceneClip_MuteBGM::Clone() const { return CloneInto(new CutSceneClip_MuteBGM(GetCutScene())); }

void CutSceneClip_MuteBGM::ExchangeFields(CutSceneClipFields& fields) {
  fields.Flag(m_bEnableBGM, "EnableBGM", 10, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_MuteBGM::Call(VisBaseEntity_cl* pPlayer) {
  if (!Vision::Editor.IsInEditor()) CutSceneHostRequest::MuteBGM(m_bEnableBGM);
}

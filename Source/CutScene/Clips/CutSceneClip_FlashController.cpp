#include "CutScene/Clips/CutSceneClip_FlashController.h"

#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneHostRequest.h"

CutSceneClip_FlashController::CutSceneClip_FlashController(CutScene* pCutScene) : CutSceneClip(pCutScene, FlashController) {}

// A copy is given a function of its own: its function name stays empty.
CutSceneClip* CutSceneClip_FlashController::Clone() const {
  auto* pClone = new CutSceneClip_FlashController(GetCutScene());
  CloneInto(pClone);
  pClone->m_sFlashFuncName = "";
  return pClone;
}

void CutSceneClip_FlashController::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sFlashFuncName, "FlashFuncName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sParam1, "Param1", 11, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sParam2, "Param2", 12, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sParam3, "Param3", 13, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sParam4, "Param4", 14, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_FlashController::Call(VisBaseEntity_cl* pPlayer) {
  CutSceneHostRequest::FlashFunctionCall(GetCutScene() ? GetCutScene()->GetFlashPath() : "", m_sFlashFuncName, m_sParam1, m_sParam2,
                                         m_sParam3, m_sParam4);
}

// Whether or not the clip started, the end of the cut scene ends the call.
void CutSceneClip_FlashController::End(bool bReachedEnd) {
  CutSceneHostRequest::FlashFunctionEnd(GetCutScene() ? GetCutScene()->GetFlashPath() : "", m_sFlashFuncName);
}

/*
 * Stores one flag and, when called in the game, hands it to the host as a request; the clip itself
 * looks up no monster.
 */
#include "CutScene/Clips/CutSceneClip_VisibleMonsterAll.h"

#include "CutScene/Clips/CutSceneHostRequest.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_VisibleMonsterAll::CutSceneClip_VisibleMonsterAll(CutScene* pCutScene) : CutSceneClip(pCutScene, VisibleMonsterAll) {}

CutSceneClip* CutSceneClip_VisibleMonsterAll::Clone() const { return CloneInto(new CutSceneClip_VisibleMonsterAll(GetCutScene())); }

void CutSceneClip_VisibleMonsterAll::ExchangeFields(CutSceneClipFields& fields) {
  fields.Flag(m_bVisible, "Visible", 10, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_VisibleMonsterAll::Call(VisBaseEntity_cl* pPlayer) {
  // No request is raised inside the editor; the log line tells whoever previews the cut scene why
  // nothing changes on screen.
  if (Vision::Editor.IsInEditor()) {
    CDebugLog::GetInstance()->ShowLog(1, "[CutScene] << VisibleMonsterAll >> Can not be confirmed in the tool.");
    return;
  }
  CutSceneHostRequest::MonsterVisible(m_bVisible);
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success VisibleMonsterAll (%s)", m_bVisible ? "True" : "False");
}

/*
 * Stores one flag and, when called in the game, forwards it to the host, without touching a player
 * entity itself.
 */
#include "CutScene/Clips/CutSceneClip_VisiblePlayers.h"

#include "CutScene/Clips/CutSceneHostRequest.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_VisiblePlayers::CutSceneClip_VisiblePlayers(CutScene* pCutScene) : CutSceneClip(pCutScene, VisiblePlayers) {}

CutSceneClip* CutSceneClip_VisiblePlayers::Clone() const { return CloneInto(new CutSceneClip_VisiblePlayers(GetCutScene())); }

void CutSceneClip_VisiblePlayers::ExchangeFields(CutSceneClipFields& fields) {
  fields.Flag(m_bVisible, "Visible", 10, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_VisiblePlayers::Call(VisBaseEntity_cl* pPlayer) {
  // Inside the editor the call ends without a log line, unlike VisibleMonsterAll, so a preview
  // gives no sign of it.
  if (Vision::Editor.IsInEditor()) return;
  CutSceneHostRequest::PlayerVisible(m_bVisible);
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success VisiblePlayers (%s)", m_bVisible ? "True" : "False");
}

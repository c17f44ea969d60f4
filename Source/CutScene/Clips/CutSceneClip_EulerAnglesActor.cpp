/*
 * Finds an entity by its key when the clip is called and sets its Euler-angle mode from the stored
 * flag. The class does not override End to put the former mode back.
 */
#include "CutScene/Clips/CutSceneClip_EulerAnglesActor.h"

#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_EulerAnglesActor::CutSceneClip_EulerAnglesActor(CutScene* pCutScene) : CutSceneClip(pCutScene, EulerAnglesActor) {}

CutSceneClip* CutSceneClip_EulerAnglesActor::Clone() const { return CloneInto(new CutSceneClip_EulerAnglesActor(GetCutScene())); }

void CutSceneClip_EulerAnglesActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEntityName, "EntityName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Flag(m_bEnable, "Enable", 11, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_EulerAnglesActor::Call(VisBaseEntity_cl* pPlayer) {
  // An empty name returns without a log line, while a name that finds no entity is logged as a
  // failure.
  if (m_sEntityName.IsEmpty()) return;
  VisBaseEntity_cl* entity = Vision::Game.SearchEntity(m_sEntityName);
  if (!entity) {
    CDebugLog::GetInstance()->ShowLog(0, "[CutScene] Call Fail EulerAnglesActor (%s)", m_sEntityName.AsChar());
    return;
  }
  entity->SetUseEulerAngles(m_bEnable);
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success EulerAnglesActor (%s)", m_sEntityName.AsChar());
}

/*
 * Looks up one entity by the clip's stored name at the moment of the call and has the game remove
 * it.
 */
#include "CutScene/Clips/CutSceneClip_RemoveActor.h"

#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_RemoveActor::CutSceneClip_RemoveActor(CutScene* pCutScene) : CutSceneClip(pCutScene, RemoveActor) {}

CutSceneClip* CutSceneClip_RemoveActor::Clone() const { return CloneInto(new CutSceneClip_RemoveActor(GetCutScene())); }

void CutSceneClip_RemoveActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEntityName, "EntityName", 10, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_RemoveActor::Call(VisBaseEntity_cl* pPlayer) {
  if (m_sEntityName.IsEmpty()) return;
  VisBaseEntity_cl* entity = Vision::Game.SearchEntity(m_sEntityName);
  if (!entity) return;
  Vision::Game.RemoveEntity(entity);
  // The name comes from the clip's own field, so the entity isn't touched after its removal; an
  // empty or unmatched name returns earlier without a log line.
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success RemoveActor (%s)", m_sEntityName.AsChar());
}

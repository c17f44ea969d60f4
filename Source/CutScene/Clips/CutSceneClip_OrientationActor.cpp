/*
 * Finds an entity by its key when the clip is called and gives it the stored orientation once. The
 * class has no Update or End of its own, so it neither holds the orientation nor restores the
 * former one.
 */
#include "CutScene/Clips/CutSceneClip_OrientationActor.h"

#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_OrientationActor::CutSceneClip_OrientationActor(CutScene* pCutScene) : CutSceneClip(pCutScene, OrientationActor) {}

CutSceneClip* CutSceneClip_OrientationActor::Clone() const { return CloneInto(new CutSceneClip_OrientationActor(GetCutScene())); }

void CutSceneClip_OrientationActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEntityName, "EntityName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOrientation, "Orientation", 11, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_OrientationActor::Call(VisBaseEntity_cl* pPlayer) {
  // No name means nothing to do and no log line; a name without an entity is logged as a failure.
  if (m_sEntityName.IsEmpty()) return;
  VisBaseEntity_cl* entity = Vision::Game.SearchEntity(m_sEntityName);
  if (!entity) {
    CDebugLog::GetInstance()->ShowLog(0, "[CutScene] Call Fail OrientationActor (%s)", m_sEntityName.AsChar());
    return;
  }
  entity->SetOrientation(m_vOrientation);
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success OrientationActor (%s)", m_sEntityName.AsChar());
}

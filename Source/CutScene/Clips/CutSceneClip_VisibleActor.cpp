/*
 * Searches the scene for the entity at the moment of the call and sets its visibility once; no
 * reference is kept, so an entity removed or created between two calls is handled by the next
 * search.
 */
#include "CutScene/Clips/CutSceneClip_VisibleActor.h"

#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_VisibleActor::CutSceneClip_VisibleActor(CutScene* pCutScene) : CutSceneClip(pCutScene, VisibleActor) {}

CutSceneClip* CutSceneClip_VisibleActor::Clone() const { return CloneInto(new CutSceneClip_VisibleActor(GetCutScene())); }

void CutSceneClip_VisibleActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEntityName, "EntityName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Flag(m_bVisible, "Visible", 11, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_VisibleActor::Call(VisBaseEntity_cl* pPlayer) {
  if (m_sEntityName.IsEmpty()) return;
  VisBaseEntity_cl* entity = Vision::Game.SearchEntity(m_sEntityName);
  if (!entity) return;
  // The whole mask is replaced, so a partial mask the entity had before is lost, and nothing in
  // this clip brings it back.
  entity->SetVisibleBitmask(m_bVisible ? 0xFFFFFFFFu : 0u);
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success VisibleActor (%s,%s)", m_sEntityName.AsChar(), m_bVisible ? "True" : "False");
}

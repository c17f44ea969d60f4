/*
 * Creates and clones prefab clips and lists their fields for exchange.
 */
#include "CutScene/CutSceneClip_PlayPrefab.h"

CutSceneClip_PlayPrefab::CutSceneClip_PlayPrefab(CutScene* pCutScene) : CutSceneClip(pCutScene, PlayPrefab) {}

CutSceneClip* CutSceneClip_PlayPrefab::Clone() const { return CloneInto(new CutSceneClip_PlayPrefab(GetCutScene())); }

// The load state is not listed, so only the prefab's settings pass through here.
void CutSceneClip_PlayPrefab::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sPrefabName, "PrefabName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOffset, "Offset", 12, CutSceneClipFields::IN_CHUNK);
}

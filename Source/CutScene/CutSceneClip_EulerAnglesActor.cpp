/*
 * Keeps an entity name and an enable flag for a clip of kind EulerAnglesActor, exchanges both, and
 * clones the clip within the same cut scene.
 */
#include "CutScene/CutSceneClip_EulerAnglesActor.h"

CutSceneClip_EulerAnglesActor::CutSceneClip_EulerAnglesActor(CutScene* pCutScene) : CutSceneClip(pCutScene, EulerAnglesActor) {}

CutSceneClip* CutSceneClip_EulerAnglesActor::Clone() const { return CloneInto(new CutSceneClip_EulerAnglesActor(GetCutScene())); }

void CutSceneClip_EulerAnglesActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEntityName, "EntityName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Flag(m_bEnable, "Enable", 11, CutSceneClipFields::IN_CHUNK);
}

/*
 * Creates and clones clips that carry a single entity name.
 */
#include "CutScene/CutSceneClip_RemoveActor.h"

CutSceneClip_RemoveActor::CutSceneClip_RemoveActor(CutScene* pCutScene) : CutSceneClip(pCutScene, RemoveActor) {}

// The new clip is built for the same cut scene as this one.
CutSceneClip* CutSceneClip_RemoveActor::Clone() const { return CloneInto(new CutSceneClip_RemoveActor(GetCutScene())); }

void CutSceneClip_RemoveActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEntityName, "EntityName", 10, CutSceneClipFields::IN_CHUNK);
}

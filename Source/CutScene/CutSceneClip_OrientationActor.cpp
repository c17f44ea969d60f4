/*
 * Keeps an entity name and an orientation vector for a clip of kind OrientationActor, exchanges
 * both with the IN_CHUNK mark, and clones the clip within its cut scene.
 */
#include "CutScene/CutSceneClip_OrientationActor.h"

CutSceneClip_OrientationActor::CutSceneClip_OrientationActor(CutScene* pCutScene) : CutSceneClip(pCutScene, OrientationActor) {}

CutSceneClip* CutSceneClip_OrientationActor::Clone() const { return CloneInto(new CutSceneClip_OrientationActor(GetCutScene())); }

void CutSceneClip_OrientationActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEntityName, "EntityName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOrientation, "Orientation", 11, CutSceneClipFields::IN_CHUNK);
}

/*
 * Creates and clones clips that pair a light name with a visibility flag.
 */
#include "CutScene/CutSceneClip_VisibleLight.h"

CutSceneClip_VisibleLight::CutSceneClip_VisibleLight(CutScene* pCutScene) : CutSceneClip(pCutScene, VisibleLight) {}

CutSceneClip* CutSceneClip_VisibleLight::Clone() const { return CloneInto(new CutSceneClip_VisibleLight(GetCutScene())); }

void CutSceneClip_VisibleLight::ExchangeFields(CutSceneClipFields& fields) {
  // The field is named LightName, not EntityName, though both clip kinds number it 10.
  fields.Text(m_sLightName, "LightName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Flag(m_bVisible, "Visible", 11, CutSceneClipFields::IN_CHUNK);
}

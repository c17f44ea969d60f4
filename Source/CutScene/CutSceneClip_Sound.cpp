/*
 * Creates and clones sound clips and lists their fields for exchange.
 */
#include "CutScene/CutSceneClip_Sound.h"

CutSceneClip_Sound::CutSceneClip_Sound(CutScene* pCutScene) : CutSceneClip(pCutScene, Sound) {}

CutSceneClip* CutSceneClip_Sound::Clone() const { return CloneInto(new CutSceneClip_Sound(GetCutScene())); }

// Each field has its own number within the clip, here 10 to 12.
void CutSceneClip_Sound::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sPath, "Path", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOffset, "Offset", 12, CutSceneClipFields::IN_CHUNK);
}

/*
 * Keeps an object key and a texture path for a clip of kind ChangeLabel and exchanges both as
 * texts marked IN_CHUNK.
 */
#include "CutScene/CutSceneClip_ChangeLabel.h"

CutSceneClip_ChangeLabel::CutSceneClip_ChangeLabel(CutScene* pCutScene) : CutSceneClip(pCutScene, ChangeLabel) {}

CutSceneClip* CutSceneClip_ChangeLabel::Clone() const { return CloneInto(new CutSceneClip_ChangeLabel(GetCutScene())); }

void CutSceneClip_ChangeLabel::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sObjectKey, "ObjectKey", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTexturePath, "TexturePath", 11, CutSceneClipFields::IN_CHUNK);
}

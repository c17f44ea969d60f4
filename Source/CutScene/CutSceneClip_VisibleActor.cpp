/*
 * Creates and clones clips that pair an entity name with a visibility flag.
 */
#include "CutScene/CutSceneClip_VisibleActor.h"

CutSceneClip_VisibleActor::CutSceneClip_VisibleActor(CutScene* pCutScene) : CutSceneClip(pCutScene, VisibleActor) {}

CutSceneClip* CutSceneClip_VisibleActor::Clone() const { return CloneInto(new CutSceneClip_VisibleActor(GetCutScene())); }

// One clip kind covers showing and hiding, because the flag travels with the name.
void CutSceneClip_VisibleActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEntityName, "EntityName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Flag(m_bVisible, "Visible", 11, CutSceneClipFields::IN_CHUNK);
}

/*
 * Exchanges the actor's name, the animation's name and the loop flag of a PlayActor clip, and
 * makes clones that belong to the same cut scene.
 */
#include "CutScene/CutSceneClip_PlayActor.h"

CutSceneClip_PlayActor::CutSceneClip_PlayActor(CutScene* pCutScene) : CutSceneClip(pCutScene, PlayActor) {}

CutSceneClip* CutSceneClip_PlayActor::Clone() const { return CloneInto(new CutSceneClip_PlayActor(GetCutScene())); }

void CutSceneClip_PlayActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sObjectName, "ObjectName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sAnimationName, "AnimationName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Flag(m_bLoop, "Loop", 12, CutSceneClipFields::IN_CHUNK);
}

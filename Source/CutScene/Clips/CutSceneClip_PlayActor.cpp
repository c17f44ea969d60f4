/*
 * Drives an animation on a cinematic actor: Call starts it, Paused and Resume hold and continue
 * it, and End stops it. The actor is looked up by name each time, so the clip keeps no pointer
 * that could outlast it. Call and End also switch the clip's enabled state, which Resume relies
 * on.
 */
#include "CutScene/Clips/CutSceneClip_PlayActor.h"

#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_PlayActor::CutSceneClip_PlayActor(CutScene* pCutScene) : CutSceneClip(pCutScene, PlayActor) {}

CutSceneClip* CutSceneClip_PlayActor::Clone() const { return CloneInto(new CutSceneClip_PlayActor(GetCutScene())); }

void CutSceneClip_PlayActor::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sObjectName, "ObjectName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sAnimationName, "AnimationName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Flag(m_bLoop, "Loop", 12, CutSceneClipFields::IN_CHUNK);
}

VCinematicActor_cl* CutSceneClip_PlayActor::FindActor() const {
  if (m_sObjectName.IsEmpty()) return nullptr;
  return vdynamic_cast<VCinematicActor_cl>(Vision::Game.SearchEntity(m_sObjectName));
}

void CutSceneClip_PlayActor::Call(VisBaseEntity_cl* pPlayer) {
  if (m_sObjectName.IsEmpty()) return;
  // Searched here without FindActor to tell two cases apart: a missing entity is skipped silently,
  // while an entity that is not a cinematic actor is logged.
  VisBaseEntity_cl* entity = Vision::Game.SearchEntity(m_sObjectName);
  if (!entity) return;
  VCinematicActor_cl* actor = vdynamic_cast<VCinematicActor_cl>(entity);
  if (!actor) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaMovie Warning : Cinematic Actor has not finded. (%s)", m_sObjectName.AsChar());
    return;
  }
  actor->StartAnimation(m_sAnimationName, 0, m_bLoop ? 1 : 0);
  actor->SetSpeed(GetCutScene() ? GetCutScene()->GetCutSceneSpeed() : 1.0f);
  Enable();
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success PlayActor (%s,%s)", m_sObjectName.AsChar(), m_sAnimationName.AsChar());
}

void CutSceneClip_PlayActor::End(bool bReachedEnd) {
  VCinematicActor_cl* actor = FindActor();
  if (!actor) return;
  actor->EndAnimation();
  Disable();
}

void CutSceneClip_PlayActor::SetCurrentTime(float localTime) {
  // Written as a negated test so that NaN is turned away along with negative times.
  if (!(localTime >= 0.0f)) return;
  VCinematicActor_cl* actor = FindActor();
  if (!actor) return;
  actor->SetCurrentTime(localTime);
  // The actor is paused after the jump so that it holds the pose of that time; the qualified name
  // calls this class's version even if a derived class overrides it.
  CutSceneClip_PlayActor::Paused();
}

void CutSceneClip_PlayActor::Resume() {
  // Without this test, resuming the cut scene would also resume the actor of a clip that has not
  // been called.
  if (!IsEnable()) return;
  if (VCinematicActor_cl* actor = FindActor()) {
    actor->ResumeAnimation();
    actor->SetSpeed(GetCutScene() ? GetCutScene()->GetCutSceneSpeed() : 1.0f);
  }
}

void CutSceneClip_PlayActor::Paused() {
  if (VCinematicActor_cl* actor = FindActor()) actor->PauseAnimation();
}

void CutSceneClip_PlayActor::SetCutSceneSpeed(float speed) {
  // The cut scene's own speed wins; the argument counts only for a clip without a cut scene.
  if (VCinematicActor_cl* actor = FindActor()) actor->SetSpeed(GetCutScene() ? GetCutScene()->GetCutSceneSpeed() : speed);
}

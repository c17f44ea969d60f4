// Clip kind 2, "PlayActor": plays an animation on a cinematic actor of the scene,
// found by its key whenever the clip acts (an actor that left the scene is skipped).
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class VCinematicActor_cl;

class V_EXPORT CutSceneClip_PlayActor : public CutSceneClip {
 public:
  explicit CutSceneClip_PlayActor(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

  void Call(VisBaseEntity_cl* pPlayer) override;
  void End(bool bReachedEnd) override;
  void SetCurrentTime(float localTime) override;
  void Resume() override;
  void Paused() override;
  void SetCutSceneSpeed(float speed) override;

  const char* GetObjectName() const { return m_sObjectName.AsChar(); }
  void SetObjectName(const char* value) { m_sObjectName = value; }
  const char* GetAnimationName() const { return m_sAnimationName.AsChar(); }
  void SetAnimationName(const char* value) { m_sAnimationName = value; }
  bool IsLoop() const { return m_bLoop; }
  void SetLoop(bool value) { m_bLoop = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  // The actor of the object name while it is in the scene, else null.
  VCinematicActor_cl* FindActor() const;

  VString m_sObjectName;
  VString m_sAnimationName;
  bool m_bLoop = false;
};

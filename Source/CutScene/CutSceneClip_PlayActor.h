// Clip kind 2, "PlayActor": plays an animation on a cinematic actor of the scene.
#pragma once

#include "CutScene/CutSceneClip.h"

// Holds the settings of the clip: which actor, which animation, and whether it loops. The setters
// only store values; they start nothing on the actor by themselves.
class V_EXPORT CutSceneClip_PlayActor : public CutSceneClip {
 public:
  explicit CutSceneClip_PlayActor(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

  const char* GetObjectName() const { return m_sObjectName.AsChar(); }
  void SetObjectName(const char* value) { m_sObjectName = value; }
  const char* GetAnimationName() const { return m_sAnimationName.AsChar(); }
  void SetAnimationName(const char* value) { m_sAnimationName = value; }
  bool IsLoop() const { return m_bLoop; }
  void SetLoop(bool value) { m_bLoop = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sObjectName;
  VString m_sAnimationName;
  // A clip whose loop flag is never set plays without looping.
  bool m_bLoop = false;
};

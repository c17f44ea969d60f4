// The two kinds that ask the host to make a character act: MyPlayerAction (the
// local player) and EssenceofDawn (the game's essence effect). Both carry whether
// it is shown, an animation, a target, an offset and a rotation in degrees.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneCharacterRequestClip : public CutSceneClip {
 public:
  float IsVisible() const { return m_bVisible ? 1.0f : 0.0f; }  // the flag as 0.0 or 1.0
  void SetVisible(bool value) { m_bVisible = value; }
  const char* GetAnimationName() const { return m_sAnimationName.AsChar(); }
  void SetAnimationName(const char* value) { m_sAnimationName = value; }
  const char* GetTargetName() const { return m_sTargetName.AsChar(); }
  void SetTargetName(const char* value) { m_sTargetName = value; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  void SetOffset(const hkvVec3& value) { if (value.isValid()) m_vOffset = value; }
  float GetRotation() const { return m_fRotation; }
  void SetRotation(float value) { if (hkvMath::isFinite(value)) m_fRotation = value; }

 protected:
  CutSceneCharacterRequestClip(CutScene* pCutScene, int kind) : CutSceneClip(pCutScene, kind) {}
  void ExchangeFields(CutSceneClipFields& fields) override;

  bool m_bVisible = false;
  VString m_sAnimationName;
  VString m_sTargetName;
  hkvVec3 m_vOffset;
  float m_fRotation = 0.0f;
};

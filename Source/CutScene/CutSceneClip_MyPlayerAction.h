// Clip kind 14, "MyPlayerAction": Asks the host to make the local player act.
#pragma once

#include "CutScene/CutSceneClip.h"

// Holds what the host needs for the player's action: visibility, animation, target, offset,
// rotation and the name title flag. The setters and ExchangeFields change these values, and
// nothing reaches the host until Call runs.
class V_EXPORT CutSceneClip_MyPlayerAction : public CutSceneClip {
 public:
  explicit CutSceneClip_MyPlayerAction(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  float IsVisible() const { return m_bVisible ? 1.0f : 0.0f; }  // the flag as 0.0 or 1.0
  void SetVisible(bool value) { m_bVisible = value; }
  const char* GetAnimationName() const { return m_sAnimationName.AsChar(); }
  void SetAnimationName(const char* value) { m_sAnimationName = value; }
  const char* GetTargetName() const { return m_sTargetName.AsChar(); }
  void SetTargetName(const char* value) { m_sTargetName = value; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  // An offset with an invalid component is dropped and the old one stays, so Call does not pass on
  // a bad value set here.
  void SetOffset(const hkvVec3& value) { if (value.isValid()) m_vOffset = value; }
  float GetRotation() const { return m_fRotation; }
  // A NaN or infinite rotation is ignored in the same way.
  void SetRotation(float value) { if (hkvMath::isFinite(value)) m_fRotation = value; }
  float IsNameTitleVisible() const { return m_bNameTitleVisible ? 1.0f : 0.0f; }  // the flag as 0.0 or 1.0
  void SetNameTitleVisible(bool value) { m_bNameTitleVisible = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  // Starts false, so a clip whose flag is never set asks for a player that is not visible.
  bool m_bVisible = false;
  VString m_sAnimationName;
  VString m_sTargetName;
  hkvVec3 m_vOffset;
  float m_fRotation = 0.0f;
  bool m_bNameTitleVisible = false;
};

// Clip kind 0, "PlayEffect": starts a particle effect at a position, on an entity or on a bone of the player.
#pragma once

#include "CutScene/CutSceneClip.h"

// Holds the settings of an effect clip: the effect, the target and bone names, and an offset. The
// setters only store what they are given; none of them looks up a name or starts an effect.
// Clone() and ExchangeFields() override the base class's hooks for copying a clip and for passing
// its fields on.
class V_EXPORT CutSceneClip_PlayEffect : public CutSceneClip {
 public:
  explicit CutSceneClip_PlayEffect(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

  const char* GetEffectName() const { return m_sEffectName.AsChar(); }
  void SetEffectName(const char* value) { m_sEffectName = value; }
  const char* GetTargetName() const { return m_sTargetName.AsChar(); }
  void SetTargetName(const char* value) { m_sTargetName = value; }
  const char* GetTargetAttachBoneName() const { return m_sTargetAttachBoneName.AsChar(); }
  void SetTargetAttachBoneName(const char* value) { m_sTargetAttachBoneName = value; }
  const char* GetOwnerAttachBoneName() const { return m_sOwnerAttachBoneName.AsChar(); }
  void SetOwnerAttachBoneName(const char* value) { m_sOwnerAttachBoneName = value; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  // A vector that fails isValid() is dropped silently and the earlier offset stays.
  void SetOffset(const hkvVec3& value) { if (value.isValid()) m_vOffset = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sEffectName;
  VString m_sTargetName;
  VString m_sTargetAttachBoneName;
  VString m_sOwnerAttachBoneName;
  hkvVec3 m_vOffset;
};

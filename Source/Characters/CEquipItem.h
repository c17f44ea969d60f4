// The visible equipment of one character: its equip slots and default body
// parts, each an item with a rendering entity that plays the character's
// animations. The character creates it at init with its own object type and
// forwards every animation call to it.
//
// The slots are filled by the host through the item classes; an equipment that
// holds no item passes the forwarded calls to nobody.
#pragma once

#include <cstdint>

#include "Base/VBase.h"
#include "Base/hkvMath.h"

class V_EXPORT CEquipItem {
 public:
  explicit CEquipItem(unsigned char ownerType);
  virtual ~CEquipItem();
  CEquipItem(const CEquipItem&) = delete;
  CEquipItem& operator=(const CEquipItem&) = delete;

  // The object type of the character that wears it.
  unsigned char GetOwnerType() const { return m_byOwnerType; }

  // Whole-body animation, forwarded to the items that play the character's sequences.
  void SetSequenceTime(float time);
  void SetFrameSkip(float skip);
  void SetAnimSpeed(float speed, int upper);
  void AnimPause();
  void AnimPlay(bool resetTime);
  void SetCurrentSequenceTime(float time, int upper);
  void SetCurrentSequencePosition(float position, int upper);
  void SetCurrentSequenceFlags(int flags, int upper);
  void AddSequenceFlags(int flags);
  void RemoveSequenceFlags(int flags);
  void ResetTransitionBlending();
  void ChangeAnimation(const char* name, int play);
  // Upper-body, damage, pitch and bone overrides, forwarded to the items that
  // also play the character's upper body.
  void BlendInUpperBodyAnimation(float blendTime, const char* name, int mode, float weight, float start);
  void BlendOutUpperBodyAnimation();
  void UpperDamageAnimation(float time, const char* name);
  void UpperDamageAnimationClear();
  void SetBaseBoneMove(const hkvVec3& offset);
  void TurnHead(const hkvQuat& rotation, uint32_t time);
  void LookatArm(const hkvQuat& rotation);
  void ResetLookatArm();
  void SetPitchBlendAnimation(int control, const char* name, int loop, float speed, float position);
  void UpdatePitchBlendWeight(float pitch);
  void ClearPitchBlendAnimation();
  // Every item, equipped or not.
  void RefreshAnimationMultiThread();
  void ReleasePartsAnimationData();
  // The character's skeleton changed: the items attached to its bones find them again.
  void NotifyBoneChanged();
  // The union of the items' rendering entities' boxes; the box from the origin to
  // the origin when there is none.
  hkvAlignedBBox GenerateBoundBox() const;

 private:
  unsigned char m_byOwnerType;
};

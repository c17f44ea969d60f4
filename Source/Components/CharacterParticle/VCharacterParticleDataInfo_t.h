// One particle event of a character's animation: what to show (an effect, a mesh
// or a prefab file), where (a bone or the character, with an offset, a rotation
// and a scale), when (animation times of its start and end, fades), under which
// filter words and promotion level, and how it behaves with the character.
// A plain record, copied by value.
#pragma once

#include <cstdint>

struct VCharacterParticleDataInfo_t {
  // Kinds of event.
  enum { KIND_PARTICLE = 1, KIND_MESH = 2, KIND_PREFAB = 3, KIND_NONE = 100 };
  // Sizes of the text fields, terminator included.
  enum { FILE_NAME_SIZE = 260, BONE_NAME_SIZE = 128, EVENT_NAME_SIZE = 128 };
  // End time of an event that never ends by time.
  static constexpr float END_NEVER = -1.0f;

  int32_t m_iKind = KIND_NONE;
  float m_fOffset[3] = {0.0f, 0.0f, 0.0f};
  float m_fScale[3] = {1.0f, 1.0f, 1.0f};
  float m_fRotation[3] = {0.0f, 0.0f, 0.0f};  // degrees
  float m_fStartTime = 0.0f;
  float m_fEndTime = 0.0f;
  float m_fFadeOutTime = 0.0f;
  float m_fFadeInTime = 0.0f;
  bool m_bInheritRotation = false;
  bool m_bInheritRotationExt = false;
  bool m_bFollowEntity = false;
  bool m_bApplyAnimSpeed = true;
  bool m_bCameraDirection = false;
  bool m_bReleaseOnSequenceChanged = false;
  bool m_bOnlyTranslateBonePos = false;
  char m_szFileName[FILE_NAME_SIZE] = {};
  char m_szBoneName[BONE_NAME_SIZE] = {};
  char m_szEventName[EVENT_NAME_SIZE] = {};
  float m_fReleaseGuaranteeTime = 0.0f;
  bool m_bHideWhenEntityInvisible = true;
  bool m_bShowAlways = false;
  uint32_t m_dwFilterData[3] = {0, 0, 0};
  int32_t m_iPromotionLevelLimit = 0;
};

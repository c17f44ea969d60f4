// A character's request for a pair of condition effects: a start effect that lasts
// while the character plays one of up to four animations or for a minimum time,
// and an end effect that takes over afterwards (VCharacterParticleComponent).
#pragma once

#include "Base/VString.h"

struct VSequenceConditionParticle_t {
  VString m_sStartEffectFile;
  VString m_sEndEffectFile;
  VString m_sAnimationName[4];
  VString m_sBoneName;
  float m_fOffset[3] = {0.0f, 0.0f, 0.0f};
  float m_fRotation[3] = {0.0f, 0.0f, 0.0f};  // degrees
  bool m_bAttachToEntity = false;
  float m_fDuration = 0.0f;  // seconds
  bool m_bShowAlways = false;
  // Registered even for another player's character whose particles are lowered.
  bool m_bMyPlayer = false;
};

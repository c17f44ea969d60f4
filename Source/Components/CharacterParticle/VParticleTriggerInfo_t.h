// The trigger record of one created particle object of a character's current
// animation: which event it came from, when to show and end it, and the object's
// handle. Records live in the 64-record pool of a CharacterParticleDataManager.
#pragma once

#include <cstdint>

#include "Components/CharacterParticle/VCharacterParticleDataInfo_t.h"

struct VParticleTriggerInfo_t {
  int32_t m_iEventIndex = 0;
  float m_fStartTime = 0.0f;
  float m_fEndTime = 0.0f;
  char m_szEventName[VCharacterParticleDataInfo_t::EVENT_NAME_SIZE] = {};
  uint32_t m_uiParticleHandle = 0;
  int32_t m_iPoolIndex = -1;

  // A record is free when its event index and handle are both 0.
  bool IsFree() const { return m_iEventIndex == 0 && m_uiParticleHandle == 0; }
};

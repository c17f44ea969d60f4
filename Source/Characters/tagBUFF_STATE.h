// One buff slot of a character: the host fills it from its game tables; the
// library counts its time down, finds it and reads the few effect types it knows.
// The host reaches the fields by name (naturally aligned, in their order).
#pragma once

#include <cstdint>

#include "Base/VBase.h"

struct V_EXPORT tagBUFF_STATE {
  // Effect types the library knows.
  enum {
    EFFECT_IMMUNITY = 5,           // with effect parameter 1: invincible
    EFFECT_DEFENSE_DISABLE = 6,    // the parameter is a set of disabled defenses
    EFFECT_PER_CASTER = 10,        // the same buff of another caster is another buff
    EFFECT_DEBUFF_PASS = 22,       // its effect values are the buff ids it lets through
  };
  enum { CATEGORY_BUFF = 0, CATEGORY_DEBUFF = 1 };

  uint16_t m_wBuffID = 0;  // 0: an empty slot
  uint16_t m_wGroupID = 0;
  uint32_t m_dwOwnerID = 0xFFFFFFFFu;  // the caster
  float m_fTime = 0.0f;                // left, in seconds; 0 for a buff without time limit
  float m_fHostValue[2] = {0.0f, 0.0f};
  uint8_t m_byHostValue0 = 0;
  uint8_t m_byEffectType = 0;
  uint8_t m_byEffectParam = 0;
  uint8_t m_byHostValue1[2] = {0, 0};
  float m_fEffectValue[3] = {0.0f, 0.0f, 0.0f};
  uint8_t m_byHostValue2[2] = {0, 0};
  uint8_t m_byStackCount = 1;
  uint8_t m_byHostValue3 = 0;
  uint8_t m_byHostValue4 = 1;
  uint8_t m_byCategory = CATEGORY_BUFF;
  int32_t m_iHostValue5[3] = {-1, -1, -1};
  int32_t m_iHostValue6 = 0;
  uint8_t m_byHostValue7 = 0;
  int32_t m_iHostValue8 = 0;
  uint8_t m_byEffectShow = 1;
  uint8_t m_byHostValue9 = 0;
  uint16_t m_wChangeCondition = 0;
};

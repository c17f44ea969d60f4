// One sound trigger of a sound-action file: which sound event plays at which time
// of an animation, under which filter conditions.
#pragma once

#include <cstdint>

#include "Base/VString.h"

struct FmodEventData {
  VString m_sEventName;                // "eventname"
  VString m_sSoundEventName;           // "soundeventname": "Group/Event" of the sound project
  VString m_sAttachBone;               // "attachbone"
  int32_t m_iSoundTableID = -1;        // "soundtableid"
  VString m_sLinkTrigger = ";;;";      // "linktrigger"
  int32_t m_iLinkTriggerType = 0;      // "linktriggertype"
  int32_t m_bOnlyPlayOne = 0;          // "onlyplayone" (a bool in a 32-bit slot)
  int32_t m_iReserved = 0;
  float m_fFadeOutTime = 0.0f;         // "fadeouttime"
  float m_fStartTime = 0.0f;           // "starttime"
  VString m_sGUID = "0";               // "GUID"
  uint32_t m_dwFilterData[3] = {0, 0, 0};  // "filterdata1".."filterdata3"
  int32_t m_iPromotionLevelLimit = 0;  // "PromotionLevelLimit"
  bool m_bDontStopWhenHide = false;    // "DontStopWhenHide"
};

// An event of an animation sequence: sent to the control's listeners when the
// playing time crosses it.
#pragma once

#include "Base/VString.h"

struct VisAnimEvent_cl {
  float fTimeValue = 0.0f;
  int iEventID = 0;
  VString m_sName;
};

// The id sent when a sequence that does not loop reaches its end.
#define VIS_ANIM_EVENT_SEQUENCE_END (-1)

// The engine message an entity receives for an animation event of one of its
// controls (VisBaseEntity_cl::OnAnimationEvent): iParamA the event id, iParamB
// a pointer to the VisAnimEvent_cl (valid during the call).
#define VIS_MSG_EVENT 0x00010003

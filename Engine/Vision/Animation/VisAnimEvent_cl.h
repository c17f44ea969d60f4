// An event of an animation sequence or control: sent to the control's listeners
// when the playing time crosses it. String events carry their text as the name
// and the id of that text in the animation manager's event-string table.
#pragma once

#include "Base/VString.h"

struct VisAnimEvent_cl {
  float fTimeValue = 0.0f;
  int iEventID = 0;
  VString m_sName;
};

// The id sent when a sequence that does not loop reaches its end.
#define VIS_ANIM_EVENT_SEQUENCE_END (-1)

// The engine message an entity receives for an animation event of a control it
// listens to (VisBaseEntity_cl::OnAnimationEvent): iParamA the event id, iParamB
// the sending control (a VisSkeletalAnimControl_cl*, valid during the call). The
// text of a string event is Vision::Animations.GetEventString(id).
#define VIS_MSG_EVENT 0x00010000

// The editor's operation talk entity (one line shown in the operation box).
#pragma once

#include "CutScene/Talk/VCinemaTalkLine.h"

class V_EXPORT VOperationTalk : public VCinemaTalkLine {
 public:
  VOperationTalk() = default;
  float MouthDelayTime = 0.0f;
  float MouthStopTime = 0.0f;
  float MouthResumeTime = 0.0f;

  V_DECLARE_SERIAL(VOperationTalk, V_EXPORT)
  V_DECLARE_VARTABLE(VOperationTalk)
};

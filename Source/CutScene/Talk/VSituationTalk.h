// The editor's situation talk entity (one line shown in a left or right box).
#pragma once

#include "CutScene/Talk/VCinemaTalkLine.h"

class V_EXPORT VSituationTalk : public VCinemaTalkLine {
 public:
  VSituationTalk() = default;
  int SituationStringStep02_ID = 0;
  int SituationPosition = 0;
  float UIChangeTime = 0.0f;

  V_DECLARE_SERIAL(VSituationTalk, V_EXPORT)
  V_DECLARE_VARTABLE(VSituationTalk)
};

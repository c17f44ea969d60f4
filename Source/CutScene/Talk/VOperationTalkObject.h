// An operation talk line (talk kind 1): shown in the operation box of the dialogue
// user interface.
#pragma once

#include "CutScene/Talk/VCinemaTalkObject.h"

class V_EXPORT VOperationTalkObject : public VCinemaTalkObject {
 public:
  VOperationTalkObject() = default;
};

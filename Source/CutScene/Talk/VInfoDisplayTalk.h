// The editor's info-display talk entity: a movie clip named by its ".avi" file.
#pragma once

#include "CutScene/Talk/VCinemaTalk.h"

class V_EXPORT VInfoDisplayTalk : public VCinemaTalk {
 public:
  VInfoDisplayTalk() = default;
  void InitFunction() override;
  VString AVIFilePath;

  V_DECLARE_SERIAL(VInfoDisplayTalk, V_EXPORT)
  V_DECLARE_VARTABLE(VInfoDisplayTalk)
};

// Helpers of the engine's deferred shading that forward post-processors also call.
// Recorded: the shader preference is kept and each call adds a "shaderpreference"
// entry (the value) to the frame record.
#pragma once

#include "Base/VBase.h"

class VISION_APIFUNC DeferredShadingHelpers_cl {
 public:
  static void SetShaderPreference(int iPreference);
  static int GetShaderPreference();
};

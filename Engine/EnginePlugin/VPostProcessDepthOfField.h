// The depth-of-field post-processor's state: focus distance and depth, blur radius.
#pragma once

#include "EnginePlugin/VPostProcessingBaseComponent.h"

class VISION_APIFUNC VPostProcessDepthOfField : public VPostProcessingBaseComponent {
 public:
  explicit VPostProcessDepthOfField(IVRendererNode* node = nullptr) : VPostProcessingBaseComponent(node) {}
  float m_fFocusDistance = 500.0f;
  float m_fFocusDepth = 1000.0f;
  float m_fBlurRadius = 1.0f;
  V_DECLARE_DYNAMIC(VPostProcessDepthOfField)
};

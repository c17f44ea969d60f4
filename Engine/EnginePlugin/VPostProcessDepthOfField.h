// The depth-of-field post-processor's state: focus distance and depth, blur radius.
// Recorded only: it keeps its settings and counts how often it was asked to apply
// them; it draws nothing.
#pragma once

#include "EnginePlugin/VPostProcessingBaseComponent.h"

class VISION_APIFUNC VPostProcessDepthOfField : public VPostProcessingBaseComponent {
 public:
  // bInitialize: initialise at once (with a node).
  explicit VPostProcessDepthOfField(IVRendererNode* node = nullptr, bool bInitialize = false) : VPostProcessingBaseComponent(node) {
    if (bInitialize && node) InitializePostProcessor();
  }

  // Focus distance, focus depth and blur radius.
  void SetParams(float fFocusDistance, float fFocusDepth, float fBlurRadius) {
    m_fFocusDistance = fFocusDistance;
    m_fFocusDepth = fFocusDepth;
    m_fBlurRadius = fBlurRadius;
  }
  // The effect's own first operation: applies the current settings and switch state.
  virtual void UpdateParameters() { ++m_iUpdateCount; }
  int GetUpdateCount() const { return m_iUpdateCount; }

  float m_fFocusDistance = 500.0f;
  float m_fFocusDepth = 1000.0f;
  float m_fBlurRadius = 1.0f;

  V_DECLARE_DYNAMIC(VPostProcessDepthOfField)

 private:
  int m_iUpdateCount = 0;
};

// The engine's standard visibility collector: every object of the scene's
// visibility zones whose position lies in the context's frustum and within its
// far clip distance is visible. After the zones, Vision::Callbacks.OnVisibilityPerformed
// lets the systems of other scene elements (particle groups) list theirs by kind.
#pragma once

#include "Vision/Renderer/IVisVisibilityCollector_cl.h"

class VISION_APIFUNC VisionVisibilityCollector_cl : public IVisVisibilityCollector_cl {
 public:
  void PerformVisibilityDetermination(VisRenderContext_cl* context) override;
  V_DECLARE_DYNAMIC(VisionVisibilityCollector_cl)
};

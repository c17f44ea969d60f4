// The scene's standard render loop: draws the scene and raises the render hooks
// at their entries, in order.
#pragma once

#include "Vision/Renderer/IVisRenderLoop_cl.h"

class VISION_APIFUNC VisionRenderLoop_cl : public IVisRenderLoop_cl {
 public:
  void OnDoRenderLoop(void* pUserData) override;

  V_DECLARE_DYNAMIC(VisionRenderLoop_cl)
};

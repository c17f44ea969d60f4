// The render loop of a post-processor's context: runs the post-processor's
// Execute while it is active. The loop refers to its post-processor weakly: once
// the post-processor is destroyed the loop does nothing, whoever still holds the
// context; during Execute it holds the post-processor.
#pragma once

#include "Vision/Renderer/IVisRenderLoop_cl.h"
#include "Vision/VWeakRef.h"

class VPostProcessingBaseComponent;

class VISION_APIFUNC PostProcessRenderLoop_cl : public IVisRenderLoop_cl {
 public:
  explicit PostProcessRenderLoop_cl(VPostProcessingBaseComponent* pp);
  void OnDoRenderLoop(void* pUserData) override;
  // The post-processor (null once it is gone).
  VPostProcessingBaseComponent* GetPostProcessor() const;

 private:
  VWeakRef<VPostProcessingBaseComponent> m_wpPostProcessor;
};

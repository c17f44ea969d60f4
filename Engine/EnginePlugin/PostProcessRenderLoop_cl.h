// The render loop of a post-processor's context: runs the post-processor's
// Execute while it is active.
#pragma once

#include "Vision/Renderer/IVisRenderLoop_cl.h"

class VPostProcessingBaseComponent;

class VISION_APIFUNC PostProcessRenderLoop_cl : public IVisRenderLoop_cl {
 public:
  explicit PostProcessRenderLoop_cl(VPostProcessingBaseComponent* pp) : m_pPostProcessor(pp) {}
  void OnDoRenderLoop(void* pUserData) override;
  VPostProcessingBaseComponent* GetPostProcessor() const { return m_pPostProcessor; }

 private:
  VPostProcessingBaseComponent* m_pPostProcessor;  // not owned: the post-processor owns its context and loop
};

#include "EnginePlugin/PostProcessRenderLoop_cl.h"

#include "EnginePlugin/VPostProcessingBaseComponent.h"

PostProcessRenderLoop_cl::PostProcessRenderLoop_cl(VPostProcessingBaseComponent* pp) : m_wpPostProcessor(pp) {}

VPostProcessingBaseComponent* PostProcessRenderLoop_cl::GetPostProcessor() const { return m_wpPostProcessor.Get(); }

void PostProcessRenderLoop_cl::OnDoRenderLoop(void*) {
  VPostProcessingBaseComponent* pp = m_wpPostProcessor.Get();
  if (!pp || !pp->IsActive()) return;
  // Execute may reach the host, which may let go of the post-processor meanwhile: it lives
  // until the call returns. One that nobody holds is not the loop's to free.
  if (pp->GetRefCount() <= 0) {
    pp->Execute();
    return;
  }
  VSmartPtr<VPostProcessingBaseComponent> keep = pp;
  keep->Execute();
}

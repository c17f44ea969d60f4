#include "EnginePlugin/PostProcessRenderLoop_cl.h"

#include "EnginePlugin/VPostProcessingBaseComponent.h"

void PostProcessRenderLoop_cl::OnDoRenderLoop(void*) {
  if (m_pPostProcessor && m_pPostProcessor->IsActive()) m_pPostProcessor->Execute();
}

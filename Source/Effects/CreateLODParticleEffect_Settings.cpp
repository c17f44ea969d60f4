#include "Effects/CreateLODParticleEffect.h"

#include <algorithm>

#include "Plugin/SystemOption.h"
#include "Vision/Renderer/VisRenderContext_cl.h"

VLODParticleSettings GetLODParticleSettings() {
  VLODParticleSettings settings;
  const SystemOption* options = SystemOption::GetInstance();
  // The forced quality level when one is set, else the particle visibility level.
  settings.m_iQualityRow = options->IsForceOption() ? options->GetForceOption() : options->GetParticleVisibility();
  settings.m_iQualityRow = std::clamp(settings.m_iQualityRow, 0, 2);
  settings.m_fVisibleDistance = std::min(options->GetParticleVisibilityValue(), options->GetObjectVisibilityValue());
  // Distances are measured from the main camera; without one, from the origin.
  VisRenderContext_cl* context = VisRenderContext_cl::GetMainRenderContext();
  VisContextCamera_cl* camera = context ? context->GetCamera() : nullptr;
  if (camera) settings.m_vCameraPos = camera->GetPosition();
  return settings;
}

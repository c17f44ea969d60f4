/*
 * Keeps the last shader preference in one process-wide variable, starting at 0, and records each
 * set, even of an unchanged value.
 */
#include "EnginePlugin/DeferredShadingHelpers_cl.h"

#include "Vision/Renderer/VisRenderer_cl.h"

namespace {
int g_iShaderPreference = 0;
}

void DeferredShadingHelpers_cl::SetShaderPreference(int iPreference) {
  g_iShaderPreference = iPreference;
  const float v[1] = {(float)iPreference};
  VisRenderer_cl::GetInstance().Record("shaderpreference", "", v, 1);
}

int DeferredShadingHelpers_cl::GetShaderPreference() { return g_iShaderPreference; }

// The cell-shaded pass of the mesh particles: the same registers and per-object work
// as VParticleObjectShader, under its own class name for the shader libraries.
#pragma once

#include "Renderer/ShaderPasses/VParticleObjectShader.h"

class V_EXPORT VParticleCellObjectShader : public VParticleObjectShader {
 public:
  VParticleCellObjectShader() = default;
  ~VParticleCellObjectShader() override = default;

  V_DECLARE_DYNCREATE(VParticleCellObjectShader)
};

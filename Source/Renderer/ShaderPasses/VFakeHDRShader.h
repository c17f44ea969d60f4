// The shader-pass class of the glow passes ("GlowToonEffect"): before each object is
// drawn with it, its callback tells the shader that the fake-HDR pass draws (1, 1, 1, 1
// into "g_IsFakeHDRLoop"); a pass without that constant skips the object (answer 4).
#pragma once

#include "Vision/Renderer/VCompiledShaderPass.h"

class VFakeHDRShader : public VCompiledShaderPass {
 public:
  VFakeHDRShader() = default;
  ~VFakeHDRShader() override = default;

  // Installs OnBeforeDrawCallback as the pass's callback before each draw.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;
  // 4 when the pass's pixel table, the constant or its register is missing; otherwise the
  // constant written, 0.
  static int OnBeforeDrawCallback(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  V_DECLARE_DYNCREATE(VFakeHDRShader)
};

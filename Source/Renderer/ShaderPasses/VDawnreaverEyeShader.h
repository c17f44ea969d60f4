// The eye pass of characters: it only looks up its constants for the host (it feeds
// nothing per object).
#pragma once

#include "Renderer/ShaderPasses/VCharacterPassCommon.h"

class VDawnreaverEyeShader : public VCompiledShaderPass {
 public:
  // Its constants and samplers, in member order.
  enum {
    CONST_LIGHTVEC,
    CONST_TEXTURE,
    CONST_ALPHA,
    CONST_ATTACKEDCOLOR,
    CONST_COUNT
  };
  static const VPassConstantName_t s_Constants[CONST_COUNT];

  VDawnreaverEyeShader() = default;
  ~VDawnreaverEyeShader() override = default;

  // Looks up every index by name.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  // The register (sampler) index of each constant; -1 when the pass has none of it.
  int GetLightVecConstant() const { return m_Index[CONST_LIGHTVEC]; }
  int GetTextureConstant() const { return m_Index[CONST_TEXTURE]; }
  int GetAlphaConstant() const { return m_Index[CONST_ALPHA]; }
  int GetAttackedColorConstant() const { return m_Index[CONST_ATTACKEDCOLOR]; }

  V_DECLARE_DYNCREATE(VDawnreaverEyeShader)

 private:
  VPassConstantIndices<CONST_COUNT> m_Index;
};

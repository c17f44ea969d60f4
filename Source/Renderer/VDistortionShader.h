// The distortion pass of the weapon-trajectory trail: after it is compiled it knows
// the register of its pixel-stage scale "distortionScale" and the samplers
// "FrameBufferTex" (the frame copy) and "Normalmap" (-1 for any it lacks). It has no
// per-object work: its users bind its textures and constants (SetNormalTexture,
// SetDistortionPassParameters).
#pragma once

#include "Vision/Renderer/VCompiledShaderPass.h"

class VDistortionShader : public VCompiledShaderPass {
 public:
  VDistortionShader() = default;
  ~VDistortionShader() override = default;

  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  // Puts the texture on the "Normalmap" sampler when the pass has one (a texture
  // already there is kept as it is).
  void SetNormalTexture(VTextureObject* pTexture);

  int GetScaleRegister() const { return m_iScaleRegister; }
  int GetFrameBufferSampler() const { return m_iFrameBufferSampler; }
  int GetNormalmapSampler() const { return m_iNormalmapSampler; }

  V_DECLARE_DYNCREATE(VDistortionShader)

 private:
  int m_iScaleRegister = -1;
  int m_iFrameBufferSampler = -1;
  int m_iNormalmapSampler = -1;
};

// The distortion pass of the weapon-trajectory trail: after it is compiled it knows
// the register of its pixel-stage scale "distortionScale" and the samplers
// "FrameBufferTex" (the frame copy) and "Normalmap" (-1 for any it lacks). It has no
// per-object work: its users bind its textures and constants (SetNormalTexture,
// SetDistortionPassParameters).
#pragma once

#include "Base/VBase.h"
#include "Vision/Renderer/VCompiledShaderPass.h"

struct VPassConstantName_t;

class V_EXPORT VDistortionShader : public VCompiledShaderPass {
 public:
  // The constants the pass feeds, in member order.
  enum { CONSTANT_SCALE = 0, CONSTANT_FRAMEBUFFER = 1, CONSTANT_NORMALMAP = 2, CONSTANT_COUNT = 3 };
  static const VPassConstantName_t s_Constants[CONSTANT_COUNT];

  VDistortionShader() = default;
  ~VDistortionShader() override = default;

  // Looks up the registers and samplers by name (no per-object callback).
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  // Puts the texture on the "Normalmap" sampler when the pass has one: nothing when it
  // holds that texture already, otherwise the new texture is referenced and the old one
  // released.
  void SetNormalTexture(VTextureObject* pTexture);

  int GetScaleRegister() const { return m_iConstants[CONSTANT_SCALE]; }
  int GetFrameBufferSampler() const { return m_iConstants[CONSTANT_FRAMEBUFFER]; }
  int GetNormalmapSampler() const { return m_iConstants[CONSTANT_NORMALMAP]; }

  V_DECLARE_DYNCREATE(VDistortionShader)

 private:
  int m_iConstants[CONSTANT_COUNT] = {-1, -1, -1};
};

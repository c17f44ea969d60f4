// The heat-haze distortion pass: after it is compiled it knows the register of its
// pixel-stage scale "distortionScale" and the sampler of the frame copy
// "FrameBufferTex" (-1 for either that it lacks). SetDistortionPassParameters binds a
// frame copy and a scale to such a pass.
#pragma once

#include "Vision/Renderer/VCompiledShaderPass.h"

class HeatHazeShader : public VCompiledShaderPass {
 public:
  HeatHazeShader() = default;
  ~HeatHazeShader() override = default;

  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  int GetScaleRegister() const { return m_iScaleRegister; }
  int GetFrameBufferSampler() const { return m_iFrameBufferSampler; }

  V_DECLARE_DYNCREATE(HeatHazeShader)

 private:
  int m_iScaleRegister = -1;
  int m_iFrameBufferSampler = -1;
};

// Binds the texture to a distortion pass's frame-buffer sampler (replacing the one bound
// before) and writes (value/255, value/255, 0, 0) into its scale register, each when
// the pass has it; for heat-haze passes and the trail's VDistortionShader passes. Any
// other pass is left alone.
void SetDistortionPassParameters(VCompiledShaderPass* pPass, VTextureObject* pTexture, float fValue);
// The same with the sampler and register given (-1: none), for distortion passes of
// other classes that keep the two indices themselves.
void SetDistortionPassParameters(VCompiledShaderPass* pPass, int iScaleRegister, int iFrameBufferSampler, VTextureObject* pTexture,
                                 float fValue);

// The haze pass of particle effects: it distorts the frame copy that the scene manager
// keeps ("FrameBufferTex" <- the distortion screen texture) by its pixel-stage
// "distortionScale". Before each object it binds the copy and the full scale (200/255);
// UpdateShaderParameters binds the copy with half of it (100/255) for the host.
#pragma once

#include "Base/VBase.h"
#include "Vision/Renderer/VCompiledShaderPass.h"

struct VPassConstantName_t;

class V_EXPORT VParticleHazeShader : public VCompiledShaderPass {
 public:
  enum { CONSTANT_SCALE = 0, CONSTANT_FRAMEBUFFER = 1, CONSTANT_COUNT = 2 };
  static const VPassConstantName_t s_Constants[CONSTANT_COUNT];

  VParticleHazeShader() = default;
  ~VParticleHazeShader() override = default;

  // Looks up the register and the sampler by name and installs OnBeforeDraw.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;
  // The distortion screen texture on "FrameBufferTex" and (100/255, 100/255, 0, 0) into
  // "distortionScale".
  void UpdateShaderParameters();
  // Any object: the distortion screen texture and (200/255, 200/255, 0, 0); draws.
  static int OnBeforeDraw(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  int GetScaleRegister() const { return m_iConstants[CONSTANT_SCALE]; }
  int GetFrameBufferSampler() const { return m_iConstants[CONSTANT_FRAMEBUFFER]; }

  V_DECLARE_DYNCREATE(VParticleHazeShader)

 private:
  // The scene manager's frame copy on the sampler (replaced only when it differs) and the
  // scale into the register, each when the pass has it.
  void Bind(float fScale);

  int m_iConstants[CONSTANT_COUNT] = {-1, -1};
};

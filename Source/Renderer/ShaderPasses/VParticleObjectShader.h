// The pass of the mesh particles (GameParticleMesh_cl): before a particle mesh is
// drawn as a whole entity (kind 1) it receives the particle's fade alpha in every
// component of "globalAlpha". Any other object, or a particle mesh drawn in another
// way, gets nothing written; every object is drawn.
#pragma once

#include "Base/VBase.h"
#include "Vision/Renderer/VCompiledShaderPass.h"

struct VPassConstantName_t;

class V_EXPORT VParticleObjectShader : public VCompiledShaderPass {
 public:
  enum { CONSTANT_ALPHA = 0, CONSTANT_COUNT = 1 };
  static const VPassConstantName_t s_Constants[CONSTANT_COUNT];

  VParticleObjectShader() = default;
  ~VParticleObjectShader() override = default;

  // Looks up "globalAlpha" and installs OnBeforeDraw.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;
  // Kind 1 with a GameParticleMesh_cl: (a, a, a, a) with the particle's alpha; draws.
  static int OnBeforeDraw(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  // The pass's own alpha value (1 from the start; kept for the host, not read here).
  float GetAlphaValue() const { return m_fAlphaValue; }
  int GetAlphaConstant() const { return m_iConstants[CONSTANT_ALPHA]; }

  V_DECLARE_DYNCREATE(VParticleObjectShader)

 private:
  float m_fAlphaValue = 1.0f;
  int m_iConstants[CONSTANT_COUNT] = {-1};
};

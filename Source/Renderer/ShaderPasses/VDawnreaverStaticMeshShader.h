// The pass of level meshes: the alpha of the static sub-mesh, debris piece or fading
// entity drawn.
#pragma once

#include "Renderer/ShaderPasses/VCharacterPassCommon.h"

class VDawnreaverStaticMeshShader : public VCompiledShaderPass {
 public:
  // Its constants and samplers, in member order.
  enum {
    CONST_ALPHA,
    CONST_COUNT
  };
  static const VPassConstantName_t s_Constants[CONST_COUNT];

  VDawnreaverStaticMeshShader() = default;
  ~VDawnreaverStaticMeshShader() override = default;

  // Looks up every index by name and installs the per-object callback.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  // The per-object callback: writes the constants of the object drawn; 0 draws it, 4 skips it.
  static int PerObjectCallback(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  // The register (sampler) index of each constant; -1 when the pass has none of it.
  int GetAlphaConstant() const { return m_Index[CONST_ALPHA]; }

  V_DECLARE_DYNCREATE(VDawnreaverStaticMeshShader)

 private:
  // Writes one constant into its own stage (nothing when the pass lacks it).
  void Set(int k, const hkvVec4& v) { VCharacterPassCommon::Write(this, s_Constants[k].m_eStage, m_Index[k], v); }
  void Set(int k, const hkvVec3& v, float w) { VCharacterPassCommon::Write(this, s_Constants[k].m_eStage, m_Index[k], v, w); }

  VPassConstantIndices<CONST_COUNT> m_Index;
};

// The hair pass of characters: the light vector, the two hair colours with their
// darkness and shadow colours, alpha and attacked colour of the character drawn.
#pragma once

#include "Renderer/ShaderPasses/VCharacterPassCommon.h"

class VDawnreaverHairShader : public VCompiledShaderPass {
 public:
  // Its constants and samplers, in member order.
  enum {
    CONST_LIGHTVEC,
    CONST_COLOR,
    CONST_COLOR2,
    CONST_MASKCOLOR,
    CONST_MASKCOLOR2,
    CONST_SHADOWCOLOR,
    CONST_SHADOWCOLOR2,
    CONST_ALPHA,
    CONST_ATTACKEDCOLOR,
    CONST_COUNT
  };
  static const VPassConstantName_t s_Constants[CONST_COUNT];

  VDawnreaverHairShader() = default;
  ~VDawnreaverHairShader() override = default;

  // Looks up every index by name and installs the per-object callback.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  // The per-object callback: writes the constants of the object drawn; 0 draws it, 4 skips it.
  static int PerObjectCallback(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  // The register (sampler) index of each constant; -1 when the pass has none of it.
  int GetLightVecConstant() const { return m_Index[CONST_LIGHTVEC]; }
  int GetColorConstant() const { return m_Index[CONST_COLOR]; }
  int GetColor2Constant() const { return m_Index[CONST_COLOR2]; }
  int GetMaskColorConstant() const { return m_Index[CONST_MASKCOLOR]; }
  int GetMaskColor2Constant() const { return m_Index[CONST_MASKCOLOR2]; }
  int GetShadowColorConstant() const { return m_Index[CONST_SHADOWCOLOR]; }
  int GetShadowColor2Constant() const { return m_Index[CONST_SHADOWCOLOR2]; }
  int GetAlphaConstant() const { return m_Index[CONST_ALPHA]; }
  int GetAttackedColorConstant() const { return m_Index[CONST_ATTACKEDCOLOR]; }

  V_DECLARE_DYNCREATE(VDawnreaverHairShader)

 private:
  // Writes one constant into its own stage (nothing when the pass lacks it).
  void Set(int k, const hkvVec4& v) { VCharacterPassCommon::Write(this, s_Constants[k].m_eStage, m_Index[k], v); }
  void Set(int k, const hkvVec3& v, float w) { VCharacterPassCommon::Write(this, s_Constants[k].m_eStage, m_Index[k], v, w); }

  VPassConstantIndices<CONST_COUNT> m_Index;
};

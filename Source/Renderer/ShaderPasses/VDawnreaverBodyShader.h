// The body (skin) pass of characters: the light vector, body, bone, shadow, socks
// shadow and rim-light colours, alpha and attacked colour; the socks texture comes from
// the drawn surface.
#pragma once

#include "Renderer/ShaderPasses/VCharacterPassCommon.h"

class VDawnreaverBodyShader : public VCompiledShaderPass {
 public:
  // Its constants and samplers, in member order.
  enum {
    CONST_LIGHTVEC,
    CONST_COLOR,
    CONST_BONECOLOR,
    CONST_SHADOWCOLOR,
    CONST_SOCKSSHADOWCOLOR,
    CONST_RIMLIGHTCOLOR2,
    CONST_ALPHA,
    CONST_ATTACKEDCOLOR,
    CONST_SOCKTEXTURE,
    CONST_COUNT
  };
  static const VPassConstantName_t s_Constants[CONST_COUNT];

  VDawnreaverBodyShader() = default;
  ~VDawnreaverBodyShader() override = default;

  // Looks up every index by name and installs the per-object callback.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  // "SocksTexture" (any letter case) makes its sampler take the surface's texture;
  // every other parameter goes to the engine.
  bool UpdateShaderParam(const char* szName, const char* szValue) override;

  // The per-object callback: writes the constants of the object drawn; 0 draws it, 4 skips it.
  static int PerObjectCallback(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  // The register (sampler) index of each constant; -1 when the pass has none of it.
  int GetLightVecConstant() const { return m_Index[CONST_LIGHTVEC]; }
  int GetColorConstant() const { return m_Index[CONST_COLOR]; }
  int GetBoneColorConstant() const { return m_Index[CONST_BONECOLOR]; }
  int GetShadowColorConstant() const { return m_Index[CONST_SHADOWCOLOR]; }
  int GetSocksShadowColorConstant() const { return m_Index[CONST_SOCKSSHADOWCOLOR]; }
  int GetRimLightColor2Constant() const { return m_Index[CONST_RIMLIGHTCOLOR2]; }
  int GetAlphaConstant() const { return m_Index[CONST_ALPHA]; }
  int GetAttackedColorConstant() const { return m_Index[CONST_ATTACKEDCOLOR]; }
  int GetSockTextureConstant() const { return m_Index[CONST_SOCKTEXTURE]; }

  V_DECLARE_DYNCREATE(VDawnreaverBodyShader)

 private:
  // Writes one constant into its own stage (nothing when the pass lacks it).
  void Set(int k, const hkvVec4& v) { VCharacterPassCommon::Write(this, s_Constants[k].m_eStage, m_Index[k], v); }
  void Set(int k, const hkvVec3& v, float w) { VCharacterPassCommon::Write(this, s_Constants[k].m_eStage, m_Index[k], v, w); }

  VPassConstantIndices<CONST_COUNT> m_Index;
};

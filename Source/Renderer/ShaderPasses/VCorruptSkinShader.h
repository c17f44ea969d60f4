// The corrupt-skin pass: the body colours, alpha and attacked colour of the character,
// the corruption offset (its discard value) and the centre and size of its collision box.
#pragma once

#include "Renderer/ShaderPasses/VCharacterPassCommon.h"

class VCorruptSkinShader : public VCompiledShaderPass {
 public:
  // Its constants and samplers, in member order.
  enum {
    CONST_COLOR,
    CONST_BONECOLOR,
    CONST_SHADOWCOLOR,
    CONST_SOCKSSHADOWCOLOR,
    CONST_ALPHA,
    CONST_ATTACKEDCOLOR,
    CONST_SOCKTEXTURE,
    CONST_CORRUPTSKINOFFSET,
    CONST_CENTERPOS,
    CONST_COUNT
  };
  static const VPassConstantName_t s_Constants[CONST_COUNT];

  VCorruptSkinShader() = default;
  ~VCorruptSkinShader() override = default;

  // Looks up every index by name and installs the per-object callback.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  // "SocksTexture" (any letter case) makes its sampler take the surface's texture;
  // every other parameter goes to the engine.
  bool UpdateShaderParam(const char* szName, const char* szValue) override;

  // The per-object callback: writes the constants of the object drawn; 0 draws it, 4 skips it.
  static int PerObjectCallback(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  // The register (sampler) index of each constant; -1 when the pass has none of it.
  int GetColorConstant() const { return m_Index[CONST_COLOR]; }
  int GetBoneColorConstant() const { return m_Index[CONST_BONECOLOR]; }
  int GetShadowColorConstant() const { return m_Index[CONST_SHADOWCOLOR]; }
  int GetSocksShadowColorConstant() const { return m_Index[CONST_SOCKSSHADOWCOLOR]; }
  int GetAlphaConstant() const { return m_Index[CONST_ALPHA]; }
  int GetAttackedColorConstant() const { return m_Index[CONST_ATTACKEDCOLOR]; }
  int GetSockTextureConstant() const { return m_Index[CONST_SOCKTEXTURE]; }
  int GetCorruptSkinOffsetConstant() const { return m_Index[CONST_CORRUPTSKINOFFSET]; }
  int GetCenterPosConstant() const { return m_Index[CONST_CENTERPOS]; }

  V_DECLARE_DYNCREATE(VCorruptSkinShader)

 private:
  // Writes one constant into its own stage (nothing when the pass lacks it).
  void Set(int k, const hkvVec4& v) { VCharacterPassCommon::Write(this, s_Constants[k].m_eStage, m_Index[k], v); }
  void Set(int k, const hkvVec3& v, float w) { VCharacterPassCommon::Write(this, s_Constants[k].m_eStage, m_Index[k], v, w); }

  VPassConstantIndices<CONST_COUNT> m_Index;
};

/*
 * Feeds the skin pass with the light direction and the colours of the character being drawn. After
 * compilation the constant names become indices and the callback is installed; from then on each
 * draw passes through PerObjectCallback. That function first filters by item kind and surface,
 * then finds the owner, writes its equipment colours, alpha and flash, and last decides about
 * outlines.
 */
#include "Renderer/ShaderPasses/VDawnreaverBodyShader.h"

#include "Characters/CEquipItem.h"
#include "Characters/CMover.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VDawnreaverBodyShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VDawnreaverBodyShader::s_Constants[CONST_COUNT] = {
    {"LightVecBody", PASSCONSTANT_VERTEX},
    {"BodyColor", PASSCONSTANT_PIXEL},
    {"BoneColor", PASSCONSTANT_PIXEL},
    {"BodyShadowColor", PASSCONSTANT_PIXEL},
    {"ShadowColor", PASSCONSTANT_PIXEL},
    {"RimLightColor2", PASSCONSTANT_PIXEL},
    {"globalAlpha", PASSCONSTANT_PIXEL},
    {"AttackedColor", PASSCONSTANT_PIXEL},
    {"SocksTexture", PASSCONSTANT_SAMPLER},
};

void VDawnreaverBodyShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  // Index positions follow the rows of s_Constants, which therefore must match the CONST_ enum
  // order.
  m_Index.Find(this, s_Constants);
  SetConstantsCallback(&PerObjectCallback);
}

bool VDawnreaverBodyShader::UpdateShaderParam(const char* szName, const char* szValue) {
  // The engine sees the parameter only when the socks handling declines it, which includes a pass
  // that has no such pixel-stage entry.
  return VCharacterPassCommon::TakeSocksTextureParam(this, szName) || VCompiledShaderPass::UpdateShaderParam(szName, szValue);
}

int VDawnreaverBodyShader::PerObjectCallback(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  using C = VCharacterPassCommon;
  // The callback is exported: a pass of another class is treated as no pass at all.
  auto* self = vdynamic_cast<VDawnreaverBodyShader>(pPass);
  if (!self) return 0;
  // Written ahead of the item checks, because it depends on no object; mesh-buffer and static
  // draws, which return early, get it as well.
  C::WriteLightVector(self, self->m_Index[CONST_LIGHTVEC]);
  if (!pItem) return 0;
  switch (pItem->m_iKind) {
    case VIS_RENDERITEM_MESHBUFFEROBJECT:
    case VIS_RENDERITEM_STATICSUBMESH: return 0;
    case VIS_RENDERITEM_ENTITYSUBMESH: break;
    default: return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  }
  // Tested before the owner lookup, so such a surface is hidden on entities without a character
  // too.
  if (C::IsInvisibleSurface(pItem)) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  CMover* owner = C::OwnerCharacter(C::DrawnEntity(pItem));
  if (!owner) {
    self->Set(CONST_ALPHA, hkvVec4(1, 1, 1, 0));
    return 0;
  }
  if (const CEquipItem* equip = owner->GetEquipPtr()) {
    self->Set(CONST_COLOR, equip->GetBodyColor(), 0.0f);
    self->Set(CONST_BONECOLOR, equip->GetBoneColor(), 0.0f);
    self->Set(CONST_RIMLIGHTCOLOR2, equip->GetRimLightColor2());
    self->Set(CONST_SHADOWCOLOR, equip->GetBodyShadowColor());
    self->Set(CONST_SOCKSSHADOWCOLOR, equip->GetSocksShadowColor());
  }
  self->Set(CONST_ALPHA, C::CharacterAlpha(*owner));
  // The rate rule ignores the blocking bit, so grey still shows while 0x04 is set. For an
  // invisible mesh the register is not written.
  if (!owner->IsInvisibleMesh()) self->Set(CONST_ATTACKEDCOLOR, C::AttackedColor(*owner, C::ATTACKED_RATE));
  return C::SkipsOutline(self, *owner) ? VIS_CONSTANTSCALLBACK_SKIPOBJECT : 0;
}

/*
 * Feeds the hair pass with the colours and state of the character being drawn. PostCompileFunction
 * resolves the constant names and installs PerObjectCallback, which then goes from the render item
 * to its drawn entity, to the owning character and to that character's equipment. The name table,
 * the enum and m_Index share one order, because Set takes both the stage and the register from the
 * same position.
 */
#include "Renderer/ShaderPasses/VDawnreaverHairShader.h"

#include "Characters/CEquipItem.h"
#include "Characters/CMover.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VDawnreaverHairShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VDawnreaverHairShader::s_Constants[CONST_COUNT] = {
    {"LightVecHair", PASSCONSTANT_VERTEX},
    {"hairColor", PASSCONSTANT_PIXEL},
    {"hairColor2", PASSCONSTANT_PIXEL},
    {"HairDarknessColor", PASSCONSTANT_PIXEL},
    {"HairDarknessColor2", PASSCONSTANT_PIXEL},
    {"ShadowColor", PASSCONSTANT_PIXEL},
    {"ShadowColor2", PASSCONSTANT_PIXEL},
    {"globalAlpha", PASSCONSTANT_PIXEL},
    {"AttackedColor", PASSCONSTANT_PIXEL},
};

void VDawnreaverHairShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  m_Index.Find(this, s_Constants);
  // Installed last, so the indices the callback reads are already filled in.
  SetConstantsCallback(&PerObjectCallback);
}

int VDawnreaverHairShader::PerObjectCallback(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  using C = VCharacterPassCommon;
  // The callback is exported: a pass of another class is treated as no pass at all.
  auto* self = vdynamic_cast<VDawnreaverHairShader>(pPass);
  if (!self || !pItem || !pItem->m_pObject) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  // Written ahead of the kind and visibility tests, so an item that is skipped further down has
  // still updated the light vector.
  C::WriteLightVector(self, self->m_Index[CONST_LIGHTVEC]);
  if (pItem->m_iKind != VIS_RENDERITEM_ENTITYSUBMESH) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  if (C::IsInvisibleSurface(pItem)) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  CMover* owner = C::OwnerCharacter(C::DrawnEntity(pItem));
  // Hair without an owning character is drawn opaque; the colour and attacked-colour registers are
  // not touched on this path.
  if (!owner) {
    self->Set(CONST_ALPHA, hkvVec4(1, 1, 1, 0));
    return 0;
  }
  if (C::SkipsOutline(self, *owner)) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  // Without equipment the six colour constants are left unwritten, while alpha is still set below.
  if (const CEquipItem* equip = owner->GetEquipPtr()) {
    self->Set(CONST_COLOR, equip->GetHairColor(), 0.0f);
    self->Set(CONST_SHADOWCOLOR, equip->GetHairShadowColor());
    self->Set(CONST_MASKCOLOR, equip->GetHairMaskColor(), 1.0f);
    self->Set(CONST_COLOR2, equip->GetHairColor2(), 0.0f);
    self->Set(CONST_SHADOWCOLOR2, equip->GetHairShadowColor2(), 1.0f);
    self->Set(CONST_MASKCOLOR2, equip->GetHairMaskColor2(), 1.0f);
  }
  self->Set(CONST_ALPHA, C::CharacterAlpha(*owner));
  // For an invisible mesh the attacked colour is not written, though the hair is still drawn with
  // its alpha.
  if (!owner->IsInvisibleMesh()) self->Set(CONST_ATTACKEDCOLOR, C::AttackedColor(*owner, C::ATTACKED_RATE));
  return 0;
}

/*
 * Feeds the corrupt-skin pass with the values of the character being drawn. PostCompileFunction
 * resolves the constant names to indices and installs PerObjectCallback, which then runs for each
 * drawn object and writes through those indices. The constants live in the pass and are shared by
 * successive objects, so a value that is not written stays as the previous draw left it. Besides
 * supplying constants, the callback can restart a character's dissolve in the editor.
 */
#include "Renderer/ShaderPasses/VCorruptSkinShader.h"

#include <algorithm>

#include "Characters/CEquipItem.h"
#include "Characters/CMover.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VCorruptSkinShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VCorruptSkinShader::s_Constants[CONST_COUNT] = {
    {"BodyColor", PASSCONSTANT_PIXEL},
    {"BoneColor", PASSCONSTANT_PIXEL},
    {"BodyShadowColor", PASSCONSTANT_PIXEL},
    {"ShadowColor", PASSCONSTANT_PIXEL},
    {"globalAlpha", PASSCONSTANT_PIXEL},
    {"AttackedColor", PASSCONSTANT_PIXEL},
    {"SocksTexture", PASSCONSTANT_SAMPLER},
    {"CorruptSkinOffset", PASSCONSTANT_PIXEL},
    {"CenterPos", PASSCONSTANT_PIXEL},
};

void VCorruptSkinShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  // Results are stored by row position, so the rows of s_Constants and the CONST_ enum must be
  // changed together.
  m_Index.Find(this, s_Constants);
  SetConstantsCallback(&PerObjectCallback);
}

bool VCorruptSkinShader::UpdateShaderParam(const char* szName, const char* szValue) {
  return VCharacterPassCommon::TakeSocksTextureParam(this, szName) || VCompiledShaderPass::UpdateShaderParam(szName, szValue);
}

int VCorruptSkinShader::PerObjectCallback(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  using C = VCharacterPassCommon;
  // The callback is exported: a pass of another class is treated as no pass at all.
  auto* self = vdynamic_cast<VCorruptSkinShader>(pPass);
  if (!self || !pItem) return 0;
  switch (pItem->m_iKind) {
    case VIS_RENDERITEM_MESHBUFFEROBJECT:
    case VIS_RENDERITEM_STATICSUBMESH: return 0;
    case VIS_RENDERITEM_ENTITYSUBMESH: break;
    // Whole-entity items (VIS_RENDERITEM_ENTITY) end here too, although DrawnEntity would accept
    // them.
    default: return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  }
  CMover* owner = C::OwnerCharacter(C::DrawnEntity(pItem));
  if (!owner) {
    // Full alpha and no flash replace what an earlier character may have left in these registers.
    self->Set(CONST_ALPHA, hkvVec4(1, 1, 1, 0));
    self->Set(CONST_ATTACKEDCOLOR, hkvVec4(0, 0, 0, 0));
    return 0;
  }
  if (const CEquipItem* equip = owner->GetEquipPtr()) {
    self->Set(CONST_COLOR, equip->GetBodyColor(), 0.0f);
    self->Set(CONST_BONECOLOR, equip->GetBoneColor(), 0.0f);
    self->Set(CONST_SHADOWCOLOR, equip->GetBodyShadowColor());
    self->Set(CONST_SOCKSSHADOWCOLOR, equip->GetSocksShadowColor());
  }
  self->Set(CONST_ALPHA, C::CharacterAlpha(*owner));
  // The unit rule shows red and grey at full strength whatever the damage-effect rate, and the
  // blocking bit has no effect on it.
  self->Set(CONST_ATTACKEDCOLOR, C::AttackedColor(*owner, C::ATTACKED_UNIT));
  // In the editor a character at rest (0) or fully dissolved (1) dissolves again over its
  // current animation, so the effect can be previewed.
  const float d = owner->GetDiscard();
  // The value d was read beforehand, so this draw still uses the old one. An animation length of 2
  // sets a discard time of 5.
  if (Vision::Editor.IsInEditor() && (d == 0.0f || d == 1.0f)) owner->SetDiscardTime(owner->GetCurrentAnimationLength() + 3.0f);
  self->Set(CONST_CORRUPTSKINOFFSET, hkvVec4(d, 0, 0, 0));
  hkvAlignedBBox box;
  if (owner->GetCollisionBoundingBox(box)) {
    const hkvVec3 size = box.m_vMax - box.m_vMin;
    const hkvVec3 centre = box.m_vMin + size * 0.5f;
    // The fourth component carries the longest side: a box from (0, 0, 0) to (2, 4, 6) gives (1,
    // 2, 3, 6). Without a collision box the register is left alone.
    self->Set(CONST_CENTERPOS, centre, std::max(size.x, std::max(size.y, size.z)));
  }
  return 0;
}

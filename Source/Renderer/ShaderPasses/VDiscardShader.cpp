/*
 * Feeds the discard pass, which can draw mesh-buffer objects, characters and items attached to
 * characters. The callback tries these cases in a fixed order and returns at the first that fits,
 * so each case writes its own subset of the constants. What a case does not write is left as it
 * was in the register. The object is drawn in all cases, as the callback returns nothing but 0.
 */
#include "Renderer/ShaderPasses/VDiscardShader.h"

#include "Characters/CAttachItem.h"
#include "Characters/CMover.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VDiscardShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VDiscardShader::s_Constants[CONST_COUNT] = {
    {"globalAlpha", PASSCONSTANT_PIXEL},
    {"AttackedColor", PASSCONSTANT_PIXEL},
    {"OutlineThickness", PASSCONSTANT_VERTEX},
    {"OutlineColor", PASSCONSTANT_PIXEL},
    {"DiscardOffset", PASSCONSTANT_PIXEL},
};

void VDiscardShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  m_Index.Find(this, s_Constants);
  SetConstantsCallback(&PerObjectCallback);
}

int VDiscardShader::PerObjectCallback(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  using C = VCharacterPassCommon;
  // The callback is exported: a pass of another class is treated as no pass at all.
  auto* self = vdynamic_cast<VDiscardShader>(pPass);
  if (!self) return 0;
  const hkvVec4 one(1, 1, 1, 0);
  float w = 0.0f;
  // Comes before the entity tests: an item with a record alpha needs no entity and gets nothing
  // but globalAlpha.
  if (C::MeshBufferRecordAlpha(pItem, w)) {
    self->Set(CONST_ALPHA, hkvVec4(w, w, w, 0));
    return 0;
  }
  // Null for a missing item, for another kind of item and for a sub-mesh without an entity; the
  // last of these also has its attacked colour cleared below.
  VisBaseEntity_cl* entity = pItem && pItem->m_iKind == VIS_RENDERITEM_ENTITYSUBMESH ? C::DrawnEntity(pItem) : nullptr;
  if (!entity) {
    self->Set(CONST_ALPHA, one);
    if (pItem && pItem->m_iKind == VIS_RENDERITEM_ENTITYSUBMESH) self->Set(CONST_ATTACKEDCOLOR, hkvVec4(0, 0, 0, 0));
    return 0;
  }
  VisObject3D_cl* parent = entity->GetParent();
  // An attached item takes its look from the character carrying it. With no parent nothing is
  // written; with a parent that is not a CMover it drops to the neutral values at the end, without
  // trying OwnerCharacter.
  if (vdynamic_cast<CAttachItem>(entity)) {
    if (!parent) return 0;
    if (CMover* carrier = vdynamic_cast<CMover>(parent)) {
      self->Set(CONST_ALPHA, C::CharacterAlpha(*carrier));
      self->Set(CONST_ATTACKEDCOLOR, C::AttackedColor(*carrier, C::ATTACKED_BLOCKED_UNIT));
      self->Set(CONST_OUTLINETHICKNESS, hkvVec4(carrier->GetOutlineThickness(), 0, 0, 0));
      return 0;
    }
  } else if (CMover* owner = C::OwnerCharacter(entity)) {
    self->Set(CONST_ALPHA, C::CharacterAlpha(*owner));
    self->Set(CONST_ATTACKEDCOLOR, C::AttackedColor(*owner, C::ATTACKED_BLOCKED_UNIT));
    self->Set(CONST_OUTLINETHICKNESS, hkvVec4(owner->GetOutlineThickness(), 0, 0, 0));
    self->Set(CONST_OUTLINECOLOR, owner->GetOutlineColor(), 0.0f);
    // The discard offset is written just when the character itself is drawn, not for another
    // entity that merely belongs to it.
    if (owner == entity) self->Set(CONST_DISCARDOFFSET, hkvVec4(owner->GetDiscard(), 0, 0, 0));
    return 0;
  }
  // Neutral values for an entity with no character behind it: full alpha and no attacked colour.
  self->Set(CONST_ALPHA, one);
  self->Set(CONST_ATTACKEDCOLOR, hkvVec4(0, 0, 0, 0));
  return 0;
}

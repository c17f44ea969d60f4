/*
 * Feeds the default toon pass, which serves attached items, characters, fading static entities,
 * plain entities and mesh-buffer objects alike. PerObjectCallback tests these cases from the most
 * specific to the most general, and the first match writes its alpha and additive colour and
 * returns, so the order of the branches decides the result. Whatever matches none of them is drawn
 * opaque and without a flash.
 */
#include "Renderer/ShaderPasses/VDawnreaverDefaultToonShader.h"

#include "Characters/CAttachItem.h"
#include "Characters/CMover.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"

V_IMPLEMENT_DYNCREATE(VDawnreaverDefaultToonShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VDawnreaverDefaultToonShader::s_Constants[CONST_COUNT] = {
    {"LightVecDefault", PASSCONSTANT_VERTEX},
    {"globalAlpha", PASSCONSTANT_PIXEL},
    {"AttackedColor", PASSCONSTANT_PIXEL},
    {"OutlineThickness", PASSCONSTANT_VERTEX},
    {"OutlineColor", PASSCONSTANT_PIXEL},
};

void VDawnreaverDefaultToonShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  m_Index.Find(this, s_Constants);
  SetConstantsCallback(&PerObjectCallback);
}

int VDawnreaverDefaultToonShader::PerObjectCallback(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  using C = VCharacterPassCommon;
  // The callback is exported: a pass of another class is treated as no pass at all.
  auto* self = vdynamic_cast<VDawnreaverDefaultToonShader>(pPass);
  if (!self) return 0;
  const hkvVec4 one(1, 1, 1, 0), none(0, 0, 0, 0);
  // Stays null for every other item kind, which sends those draws to the code after the entity
  // block.
  VisBaseEntity_cl* entity = pItem && pItem->m_iKind == VIS_RENDERITEM_ENTITYSUBMESH ? C::DrawnEntity(pItem) : nullptr;
  if (entity) {
    if (C::IsInvisibleSurface(pItem)) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
    C::WriteLightVector(self, self->m_Index[CONST_LIGHTVEC]);
    VisObject3D_cl* parent = entity->GetParent();
    CAttachItem* item = vdynamic_cast<CAttachItem>(entity);
    CMover* carrier = item && parent ? vdynamic_cast<CMover>(parent) : nullptr;
    // An attached-item entity with no parent is drawn with only the light vector written.
    if (item && !parent) return 0;
    if (carrier) {
      if (C::SkipsOutline(self, *carrier)) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
      // The item's own alpha is used here, not the character's: 0.5 gives (0.5, 0.5, 0.5, 0).
      const float v = item->GetAlphaValue();
      self->Set(CONST_ALPHA, hkvVec4(v, v, v, 0));
      // Under this rule flag 0x04 suppresses the grey flash, while red still shows, scaled by the
      // carrier's rate.
      if (!carrier->IsInvisibleMesh()) self->Set(CONST_ATTACKEDCOLOR, C::AttackedColor(*carrier, C::ATTACKED_BLOCKED_RATE));
      self->Set(CONST_OUTLINETHICKNESS, hkvVec4(carrier->GetOutlineThickness(), 0, 0, 0));
      return 0;
    }
    // Also covers an entity that is no attached item but hangs on a character; it takes its
    // parent's values.
    if (CMover* owner = item ? nullptr : C::OwnerCharacter(entity)) {
      if (C::SkipsOutline(self, *owner)) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
      self->Set(CONST_ALPHA, C::CharacterAlpha(*owner));
      if (!owner->IsInvisibleMesh()) self->Set(CONST_ATTACKEDCOLOR, C::AttackedColor(*owner, C::ATTACKED_BLOCKED_RATE));
      self->Set(CONST_OUTLINETHICKNESS, hkvVec4(owner->GetOutlineThickness(), 0, 0, 0));
      self->Set(CONST_OUTLINECOLOR, owner->GetOutlineColor(), 0.0f);
      return 0;
    }
    // Comes before the parent test, so a fading entity keeps its own alpha and additive colour
    // even when attached to something.
    if (auto* fading = vdynamic_cast<VAlphaStaticEntity_cl>(entity)) {
      const float a = fading->GetAlpha();
      self->Set(CONST_ALPHA, hkvVec4(a, a, a, 0));
      self->Set(CONST_ATTACKEDCOLOR, fading->GetAdditivecolor(), 0.0f);
      return 0;
    }
    if (!parent) {
      // The qualified call bypasses any version of GetAlpha in a derived class.
      const float e = entity->VisBaseEntity_cl::GetAlpha();  // the engine entity's own alpha
      self->Set(CONST_ALPHA, hkvVec4(e, e, e, 0));
      self->Set(CONST_ATTACKEDCOLOR, none);
      return 0;
    }
    // Reached by entities whose parent is not a character, including attached items on such a
    // parent.
    self->Set(CONST_ALPHA, one);
    self->Set(CONST_ATTACKEDCOLOR, none);
    return 0;
  }
  if (pItem && pItem->m_iKind == VIS_RENDERITEM_MESHBUFFEROBJECT) {
    if (!pItem->m_pObject) return 0;
    float w = 0.0f;
    if (C::MeshBufferRecordAlpha(pItem, w)) {
      self->Set(CONST_ALPHA, hkvVec4(w, w, w, 0));
      self->Set(CONST_ATTACKEDCOLOR, none);
      return 0;
    }
  }
  // Mesh-buffer objects without a usable record, the remaining item kinds and a null item end
  // here; none of them is skipped.
  self->Set(CONST_ALPHA, one);
  self->Set(CONST_ATTACKEDCOLOR, none);
  return 0;
}

/*
 * Picks one alpha value for the level mesh about to be drawn. After compiling, the callback is
 * installed and tries three sources in turn: the static mesh instance, the mesh-buffer record,
 * then a fading entity. The first that applies wins, and an item that matches none is written with
 * the starting value of 1.
 */
#include "Renderer/ShaderPasses/VDawnreaverStaticMeshShader.h"

#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"

V_IMPLEMENT_DYNCREATE(VDawnreaverStaticMeshShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VDawnreaverStaticMeshShader::s_Constants[CONST_COUNT] = {
    {"GlobalAlpha", PASSCONSTANT_PIXEL},
};

void VDawnreaverStaticMeshShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  m_Index.Find(this, s_Constants);
  SetConstantsCallback(&PerObjectCallback);
}

int VDawnreaverStaticMeshShader::PerObjectCallback(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  // The callback is exported: a pass of another class is treated as no pass at all.
  auto* self = vdynamic_cast<VDawnreaverStaticMeshShader>(pPass);
  if (!self) return 0;
  // Level meshes whose instance carries bit 0x40 show through at 0.7.
  const VisStaticMeshInstance_cl* instance =
      pItem && pItem->m_iKind == VIS_RENDERITEM_STATICSUBMESH && pItem->m_pStaticSubmesh ? pItem->m_pStaticSubmesh->GetMeshInstance() : nullptr;
  float v = 1.0f;
  // An instance settles the matter by itself: with flags 0x41 the bit 0x40 is set and the pass
  // gets (0.7, 0.7, 0.7, 0), with flags 0x01 it gets (1, 1, 1, 0).
  if (instance) {
    v = (instance->GetInstanceFlags() & 0x40) ? 0.7f : 1.0f;
  } else if (!VCharacterPassCommon::MeshBufferRecordAlpha(pItem, v)) {
    if (auto* fading = vdynamic_cast<VAlphaStaticEntity_cl>(VCharacterPassCommon::DrawnEntity(pItem))) {
      // A fading entity's alpha goes into x alone, with y and z at 0, whereas the other sources
      // fill x, y and z alike.
      self->Set(CONST_ALPHA, hkvVec4(fading->GetAlpha(), 0, 0, 0));
      return 0;
    }
  }
  self->Set(CONST_ALPHA, hkvVec4(v, v, v, 0));
  return 0;
}

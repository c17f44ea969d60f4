/*
 * Passes a mesh particle's fade to the shader before it is drawn. PostCompileFunction stores the
 * register of the alpha and installs the callback, which narrows the item down to a
 * GameParticleMesh_cl and copies its alpha.
 */
#include "Renderer/ShaderPasses/VParticleObjectShader.h"

#include "Effects/GameParticleMesh_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Frame/VShaderConstantHelper.h"

V_IMPLEMENT_DYNCREATE(VParticleObjectShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VParticleObjectShader::s_Constants[CONSTANT_COUNT] = {
    {"globalAlpha", PASSCONSTANT_PIXEL},
};

void VParticleObjectShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  VShaderConstantHelper::FindPassConstants(this, s_Constants, CONSTANT_COUNT, m_iConstants);
  SetConstantsCallback(&VParticleObjectShader::OnBeforeDraw);
}

int VParticleObjectShader::OnBeforeDraw(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  // The cast also accepts VParticleCellObjectShader, which derives from this class and inherits
  // this callback.
  auto* self = vdynamic_cast<VParticleObjectShader>(pPass);
  // Returning 0 here draws the object with whatever alpha the register already holds.
  if (!self || !pItem || pItem->m_iKind != VIS_RENDERITEM_ENTITY || !pItem->m_pObject) return 0;
  auto* mesh = vdynamic_cast<GameParticleMesh_cl>(pItem->m_pObject);
  if (!mesh) return 0;
  const float a = mesh->GetAlpha();
  VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_PIXEL, self->m_iConstants[CONSTANT_ALPHA], a, a, a, a);
  return 0;
}

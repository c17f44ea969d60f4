/*
 * Gives the destruction pass the alpha of the mesh-buffer object it draws. PostCompileFunction
 * looks up the registers and installs the callback, which asks VCharacterPassCommon for the
 * record's alpha and writes it to the pixel stage.
 */
#include "Renderer/ShaderPasses/VDestructionToonShader.h"

#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VDestructionToonShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VDestructionToonShader::s_Constants[CONST_COUNT] = {
    {"globalAlpha", PASSCONSTANT_PIXEL},
    {"OutlineThickness", PASSCONSTANT_VERTEX},
    {"OutlineColor", PASSCONSTANT_PIXEL},
};

void VDestructionToonShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  m_Index.Find(this, s_Constants);
  SetConstantsCallback(&PerObjectCallback);
}

int VDestructionToonShader::PerObjectCallback(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  // The callback is exported: a pass of another class is treated as no pass at all.
  auto* self = vdynamic_cast<VDestructionToonShader>(pPass);
  if (!self) return 0;
  float w = 1.0f;
  // The result is not tested: w starts at 1 and is written whether or not a record supplied an
  // alpha. A record alpha of 0.25 gives (0.25, 0.25, 0.25, 0).
  VCharacterPassCommon::MeshBufferRecordAlpha(pItem, w);
  self->Set(CONST_ALPHA, hkvVec4(w, w, w, 0));
  return 0;
}

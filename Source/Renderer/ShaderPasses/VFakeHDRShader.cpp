/*
 * Marks draws of this pass as belonging to the fake-HDR loop by writing a flag constant from a
 * callback. The name is looked up at each draw, so the pass keeps no index of its own.
 */
#include "Renderer/ShaderPasses/VFakeHDRShader.h"

#include "Renderer/Frame/VShaderConstantHelper.h"

void VFakeHDRShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  SetConstantsCallback(&VFakeHDRShader::OnBeforeDrawCallback);
}

int VFakeHDRShader::OnBeforeDrawCallback(int, VisRenderItem_t*, VCompiledShaderPass* pPass) {
  VShaderConstantBuffer* buffer = pPass ? pPass->GetConstantBuffer(1) : nullptr;
  const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName("g_IsFakeHDRLoop") : nullptr;
  if (!e || e->m_iRegisterIndex < 0) return 4;
  const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The table's index counts from the buffer's first register: a first register of 8 and an index
  // of 3 address register 11.
  VShaderConstantHelper::WriteRegisters(buffer, buffer->m_iFirstRegister + e->m_iRegisterIndex, one, 4, 1);
  pPass->SetModified();
  return 0;
}

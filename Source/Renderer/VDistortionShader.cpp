/*
 * Looks up the registers and samplers of the compiled distortion pass once after compilation, so
 * that binding a normal map later needs no search by name.
 */
#include "Renderer/VDistortionShader.h"

#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VDistortionShader, VCompiledShaderPass, &g_DawnReaverGameModule)

void VDistortionShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  VShaderConstantBuffer* buffer = GetConstantBuffer(1);
  const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName("distortionScale") : nullptr;
  // A register index of 0 is valid, so a missing buffer or constant is marked with -1.
  m_iScaleRegister = e ? e->m_iRegisterIndex : -1;
  m_iFrameBufferSampler = GetSamplerIndexByName("FrameBufferTex");
  m_iNormalmapSampler = GetSamplerIndexByName("Normalmap");
}

void VDistortionShader::SetNormalTexture(VTextureObject* pTexture) {
  if (m_iNormalmapSampler < 0 || GetSamplerTexture(m_iNormalmapSampler) == pTexture) return;
  SetSamplerTexture(m_iNormalmapSampler, pTexture);
}

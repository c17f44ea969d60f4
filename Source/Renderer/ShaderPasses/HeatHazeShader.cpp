/*
 * Finds where a distortion pass keeps its scale and frame copy, and fills both in. The lookup
 * happens once after compilation; the short SetDistortionPassParameters then picks the indices out
 * of either known pass class and hands them to the long one, which does the writing.
 */
#include "Renderer/ShaderPasses/HeatHazeShader.h"

#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Renderer/ShaderPasses/VDistortionShader.h"

void HeatHazeShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  VShaderConstantBuffer* buffer = GetConstantBuffer(1);
  const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName("distortionScale") : nullptr;
  m_iScaleRegister = e ? e->m_iRegisterIndex : -1;
  m_iFrameBufferSampler = GetSamplerIndexByName("FrameBufferTex");
}

void SetDistortionPassParameters(VCompiledShaderPass* pPass, int iScaleRegister, int iFrameBufferSampler, VTextureObject* pTexture,
                                 float fValue) {
  if (!pPass) return;
  // The sampler is handled before the register test, so a pass without the scale still gets its
  // texture.
  if (iFrameBufferSampler >= 0) pPass->SetSamplerTexture(iFrameBufferSampler, pTexture);
  VShaderConstantBuffer* buffer = pPass->GetConstantBuffer(1);
  if (iScaleRegister < 0 || !buffer) return;
  // The factor is 1/255: a value of 255 gives 1.0, and 51 gives 0.2.
  const float scale = fValue * 0.003921569f;
  const float values[4] = {scale, scale, 0.0f, 0.0f};
  // The looked-up index counts from the start of the buffer, hence the added first register.
  VShaderConstantHelper::WriteRegisters(buffer, buffer->m_iFirstRegister + iScaleRegister, values, 4, 1);
}

void SetDistortionPassParameters(VCompiledShaderPass* pPass, VTextureObject* pTexture, float fValue) {
  if (auto* haze = vdynamic_cast<HeatHazeShader>(pPass))
    SetDistortionPassParameters(haze, haze->GetScaleRegister(), haze->GetFrameBufferSampler(), pTexture, fValue);
  else if (auto* trail = vdynamic_cast<VDistortionShader>(pPass))
    SetDistortionPassParameters(trail, trail->GetScaleRegister(), trail->GetFrameBufferSampler(), pTexture, fValue);
}

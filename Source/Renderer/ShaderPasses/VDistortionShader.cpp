/*
 * Resolves the distortion pass's register and samplers after compiling and lets its user swap the
 * normal map. No callback is installed, so nothing is refreshed between objects.
 */
#include "Renderer/ShaderPasses/VDistortionShader.h"

#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Frame/VShaderConstantHelper.h"

V_IMPLEMENT_DYNCREATE(VDistortionShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VDistortionShader::s_Constants[CONSTANT_COUNT] = {
    {"distortionScale", PASSCONSTANT_PIXEL},
    {"FrameBufferTex", PASSCONSTANT_SAMPLER},
    {"Normalmap", PASSCONSTANT_SAMPLER},
};

void VDistortionShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  VShaderConstantHelper::FindPassConstants(this, s_Constants, CONSTANT_COUNT, m_iConstants);
}

void VDistortionShader::SetNormalTexture(VTextureObject* pTexture) {
  // Until PostCompileFunction has run the sampler index is -1, so a texture set earlier has no
  // sampler to go to.
  VShaderConstantHelper::SetPassSampler(this, m_iConstants[CONSTANT_NORMALMAP], pTexture);
}

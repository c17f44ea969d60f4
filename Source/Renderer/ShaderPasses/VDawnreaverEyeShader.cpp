/*
 * Ties the eye pass's constant names to indices after compiling; the name table must keep the
 * order of the header's enum, since the getters fetch an index by its enum value.
 */
#include "Renderer/ShaderPasses/VDawnreaverEyeShader.h"

#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VDawnreaverEyeShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VDawnreaverEyeShader::s_Constants[CONST_COUNT] = {
    {"LightVecEye", PASSCONSTANT_VERTEX},
    {"BaseTexture", PASSCONSTANT_PIXEL},
    {"globalAlpha", PASSCONSTANT_PIXEL},
    {"AttackedColor", PASSCONSTANT_PIXEL},
};

void VDawnreaverEyeShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  m_Index.Find(this, s_Constants);

}

/*
 * Binds the frame copy and the distortion strength for haze particles. PostCompileFunction finds
 * the register and sampler and installs OnBeforeDraw. Both that callback and
 * UpdateShaderParameters go through Bind and differ in the scale alone. They share one register,
 * so the scale set by UpdateShaderParameters lasts until the next object's callback overwrites it.
 */
#include "Renderer/ShaderPasses/VParticleHazeShader.h"

#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

V_IMPLEMENT_DYNCREATE(VParticleHazeShader, VCompiledShaderPass, &g_DawnReaverGameModule)

namespace {
constexpr float HAZE_DRAW_SCALE = 0.78431374f;    // 200/255
constexpr float HAZE_UPDATE_SCALE = 0.39215687f;  // 100/255
}  // namespace

const VPassConstantName_t VParticleHazeShader::s_Constants[CONSTANT_COUNT] = {
    {"distortionScale", PASSCONSTANT_PIXEL},
    {"FrameBufferTex", PASSCONSTANT_SAMPLER},
};

void VParticleHazeShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  VShaderConstantHelper::FindPassConstants(this, s_Constants, CONSTANT_COUNT, m_iConstants);
  SetConstantsCallback(&VParticleHazeShader::OnBeforeDraw);
}

void VParticleHazeShader::Bind(float fScale) {
  // Existence is asked first, so GetInstance is not called without a scene manager; the texture
  // handed on is then null.
  VisRenderableTexture_cl* copy = VQuenvarelSceneManager::Exists() ? VQuenvarelSceneManager::GetInstance()->GetDistortionScreenTexture() : nullptr;
  VShaderConstantHelper::SetPassSampler(this, m_iConstants[CONSTANT_FRAMEBUFFER], copy);
  // The scale fills x and y equally, so the distortion strength is the same on both axes.
  VShaderConstantHelper::WritePassRegister(this, PASSCONSTANT_PIXEL, m_iConstants[CONSTANT_SCALE], fScale, fScale, 0.0f, 0.0f);
}

void VParticleHazeShader::UpdateShaderParameters() { Bind(HAZE_UPDATE_SCALE); }

int VParticleHazeShader::OnBeforeDraw(int, VisRenderItem_t*, VCompiledShaderPass* pPass) {
  if (auto* self = vdynamic_cast<VParticleHazeShader>(pPass)) self->Bind(HAZE_DRAW_SCALE);
  return 0;
}

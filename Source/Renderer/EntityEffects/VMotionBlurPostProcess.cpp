/*
 * Supplies what is specific to object motion blur to a shared two-context base: the descriptor,
 * the loop that draws the pre-pass, and the composite's shader constant. The blur strength is
 * worked out anew at each _SetCompositeConstants call, from the timer's frame time and the
 * manager's intensity. GetManager casts the base's pointer back to the type the constructor took.
 */
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"

#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurRenderLoop.h"

#include <cmath>

#include "Renderer/EntityEffects/ObjectMotionBlur.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VMotionBlurPostProcess, VEntityEffectPostProcessBase, nullptr)

namespace {
const VEntityEffectPostProcessDesc_t kDesc = {
    .szClassName = "VMotionBlurPostProcess",
    .fPriority = 10000001.0f,
    .szPrePassContextName = "VMotionBlurRenderLoopContext",
    .fPrePassPriority = 10000001.0f,  // the composite's, added to the node before it
    .szPrePassTextureName = "MotionBlurRenderTexture",
    .szCompositeContextName = "VMotionBlurVelocityPostProcessContext",
    .szCompositeTechnique = "MotionBlurModulateEffect",
    .bEnableSetsActive = true,
    .bCompositeDepthSampler = true,
};
}  // namespace

VMotionBlurPostProcess::VMotionBlurPostProcess(VMotionBlurManager* manager, IVRendererNode* node) : VEntityEffectPostProcessBase(kDesc, manager, node) {}

VMotionBlurManager* VMotionBlurPostProcess::GetManager() const { return static_cast<VMotionBlurManager*>(m_pManager); }

IVisRenderLoop_cl* VMotionBlurPostProcess::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VMotionBlurRenderLoop(GetManager(), ref, prePass);
}

float VMotionBlurPostProcess::BlurConstant(float fFrameTime, float fIntensity) {
  // The negated test also catches NaN, which fails every comparison, so zero, negative, NaN and
  // infinite times give 0 and the division below never sees them.
  if (!(fFrameTime > 0.0f) || !std::isfinite(fFrameTime)) return 0.0f;
  // With an intensity of 1, a frame as long as the sample interval gives 1 and one twice as long
  // gives 0.5.
  return ObjectMotionBlur::ms_fSampleInterval / fFrameTime * fIntensity;
}

bool VMotionBlurPostProcess::_SetCompositeConstants(VCompiledShaderPass& pass) {
  VShaderConstantBuffer* buffer = pass.GetConstantBuffer(1);
  if (!buffer) return false;
  // Without a manager the intensity is 0, and so is the constant.
  const float blur[4] = {BlurConstant(Vision::GetTimer()->GetTimeDifference(), GetManager() ? GetManager()->m_fIntensity : 0.0f), 0.0f, 0.0f, 0.0f};
  VShaderConstantHelper::SetNamedConstant(buffer, "fBlurConst", blur, 4);
  pass.SetModified();
  return true;
}

/*
 * Describes the motion-blur effect to the common post-processor base through a constant table and
 * supplies the render loop for its pre-pass; the base does the remaining work from these two.
 */
#include "Renderer/VMotionBlurPostProcess.h"

#include "Renderer/VMotionBlurManager.h"
#include "Renderer/VMotionBlurRenderLoop.h"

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
};
}  // namespace

VMotionBlurPostProcess::VMotionBlurPostProcess(VMotionBlurManager* manager, IVRendererNode* node) : VEntityEffectPostProcessBase(kDesc, manager, node) {}

// The cast holds because the constructor takes no other manager type.
VMotionBlurManager* VMotionBlurPostProcess::GetManager() const { return static_cast<VMotionBlurManager*>(m_pManager); }

IVisRenderLoop_cl* VMotionBlurPostProcess::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  // The loop gets the same manager as the post-processor, so both work from one set of records.
  return new VMotionBlurRenderLoop(GetManager(), ref, prePass);
}

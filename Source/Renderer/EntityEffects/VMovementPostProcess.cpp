/*
 * Names the contexts, texture and technique of the movement effect for the shared base and creates
 * its pre-pass loop. The descriptor goes to the base on construction; the loop gets its manager
 * through GetManager, whose cast relies on the constructor taking no other manager type.
 */
#include "Renderer/EntityEffects/VMovementPostProcess.h"

#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VMovementRenderLoop.h"

namespace {
const VEntityEffectPostProcessDesc_t kDesc = {
    .szClassName = "VMovementPostProcess",
    .fPriority = 10002040.0f,
    .szPrePassContextName = "VPostProcessMovementRenderLoopContext",
    .fPrePassPriority = 10000000.0f,
    .szPrePassTextureName = "MovementTexture",
    .szCompositeContextName = "VPostProcessMovementContext",
    .fCompositeOffset = 0.001f,
    .szCompositeTechnique = "PostProcessMovementEffect",
    .bGameOnly = true,
    .bCompositeDepthSampler = true,
};
}  // namespace

VMovementPostProcess::VMovementPostProcess(VMovementManager* manager, IVRendererNode* node) : VEntityEffectPostProcessBase(kDesc, manager, node) {}

VMovementManager* VMovementPostProcess::GetManager() const { return static_cast<VMovementManager*>(m_pManager); }

IVisRenderLoop_cl* VMovementPostProcess::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VMovementRenderLoop(GetManager(), ref, prePass);
}

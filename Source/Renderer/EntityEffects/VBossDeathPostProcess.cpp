/*
 * Sets up the boss-death effect's two steps, a pre-pass into a texture and a composite, through a
 * descriptor handed to the base class, and supplies the loop that draws the pre-pass.
 */
#include "Renderer/EntityEffects/VBossDeathPostProcess.h"

#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VBossDeathDirectionRenderLoop.h"

namespace {
// Floats hold whole numbers exactly up to 16777216, so both priorities keep their exact distance
// of 3011.
const VEntityEffectPostProcessDesc_t kDesc = {
    .fPriority = 10003000.0f,
    .szPrePassContextName = "BossDeathDirectionContext",
    .fPrePassPriority = 9999989.0f,
    .szPrePassTextureName = "BossDeathRenderTexture",
    .bMultisampledPrePass = true,
    .szCompositeContextName = "VBossDeathPostProcessContext",
    .szCompositeTechnique = "BossDeathScreenEffect",
    .bCompositeAlways = true,
};
}  // namespace

VBossDeathPostProcess::VBossDeathPostProcess(VBossDeathDirectionManager* manager, IVRendererNode* node) : VEntityEffectPostProcessBase(kDesc, manager, node) {}

VBossDeathDirectionManager* VBossDeathPostProcess::GetManager() const { return static_cast<VBossDeathDirectionManager*>(m_pManager); }

// With a null manager the loop is still made, but its _HasRecords answers false.
IVisRenderLoop_cl* VBossDeathPostProcess::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VBossDeathDirectionRenderLoop(GetManager(), ref, prePass);
}

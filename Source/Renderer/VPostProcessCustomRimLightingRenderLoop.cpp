/*
 * Configures the shared entity-effect render loop for custom rim lighting, with the
 * "CustomRimLightingEffect" technique.
 */
#include "Renderer/VPostProcessCustomRimLightingRenderLoop.h"

#include "Renderer/VCustomRimLightingManager.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

// One lock serves all instances of this loop. The constructor passes its address, so the base can
// read the current value rather than the one at construction.
int VPostProcessCustomRimLightingRenderLoop::ms_iRenderLoopLock = 0;

VPostProcessCustomRimLightingRenderLoop::VPostProcessCustomRimLightingRenderLoop(VCustomRimLightingManager* pManager, VisRenderContext_cl* pReference,
                                                                                 VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_ALLBUFFERS) {
  LoadTechnique("shaders\\GameSystem.ShaderLib", "CustomRimLightingEffect", "Could not find required shader library GameSystem.ShaderLib!");
}

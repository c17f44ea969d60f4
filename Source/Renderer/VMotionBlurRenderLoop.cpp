/*
 * Configures the shared entity-effect render loop for motion blur, with the
 * "MotionBlurVelocityEffect" technique and a lock of its own. The base gets the lock's address, so
 * it can see later changes to the value.
 */
#include "Renderer/VMotionBlurRenderLoop.h"

#include "Renderer/VMotionBlurManager.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

int VMotionBlurRenderLoop::ms_iRenderLoopLock = 0;

VMotionBlurRenderLoop::VMotionBlurRenderLoop(VMotionBlurManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_COLORBUFFER) {
  LoadTechnique("shaders\\GameSystem.ShaderLib", "MotionBlurVelocityEffect", "Could not find required shader library GameSystem.ShaderLib!");
}

/*
 * Sets up the entity effect loop for the sway technique; the base class receives the address of
 * the static lock, so one value governs every loop of this class.
 */
#include "Renderer/VSwayRenderLoop.h"

#include "Renderer/VSwayObjectManager.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

int VSwayRenderLoop::ms_iRenderLoopLock = 0;

VSwayRenderLoop::VSwayRenderLoop(VSwayObjectManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_ALLBUFFERS) {
  LoadTechnique("shaders\\DRCellShading.ShaderLib", "SwayEffect", "Could not find required shader library DRCellShading.ShaderLib!");
}

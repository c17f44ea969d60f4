/*
 * Configures the shared entity-effect render loop for the movement pre-pass, with the
 * "MovementEffect" technique, its own lock and a stricter test for having something to draw.
 */
#include "Renderer/VMovementRenderLoop.h"

#include "Renderer/VMovementManager.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

int VMovementRenderLoop::ms_iRenderLoopLock = 0;

VMovementRenderLoop::VMovementRenderLoop(VMovementManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_ALLBUFFERS) {
  LoadTechnique("shaders\\GameSystem.ShaderLib", "MovementEffect", "Could not find required shader library GameSystem.ShaderLib!");
}

// The contexts are tested first, so the base is asked about records only when both exist.
bool VMovementRenderLoop::_HasRecords() const { return m_spReferenceContext && m_pOwnContext && VEntityEffectRenderLoop::_HasRecords(); }

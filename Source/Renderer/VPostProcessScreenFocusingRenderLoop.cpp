/*
 * Configures the shared entity-effect render loop for screen focusing. Unlike its sibling loops it
 * loads no technique, because the focused entities are drawn with their own shaders.
 */
#include "Renderer/VPostProcessScreenFocusingRenderLoop.h"

#include "Renderer/VScreenFocusingManager.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

int VPostProcessScreenFocusingRenderLoop::ms_iRenderLoopLock = 0;

VPostProcessScreenFocusingRenderLoop::VPostProcessScreenFocusingRenderLoop(VScreenFocusingManager* pManager, VisRenderContext_cl* pReference,
                                                                           VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_COLORBUFFER) {}

#include "Renderer/VFakeHDRRenderLoop.h"

#include "Plugin/SystemOption.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

int VFakeHDRRenderLoop::ms_iRenderLoopLock = 0;

VFakeHDRRenderLoop::VFakeHDRRenderLoop(VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(nullptr, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_COLORBUFFER) {
  // Held so that the library stays loaded; the entities are drawn with their own shaders.
  LoadTechnique("shaders\\DRCellShading.ShaderLib", "GlowToonEffect", "Could not find required shader library DRCellShading.ShaderLib!");
}

bool VFakeHDRRenderLoop::_HasRecords() const { return SystemOption::GetInstance()->IsFakeGlowEffect(); }

#include "Vision/Renderer/VisionRenderLoop_cl.h"

#include "Vision/Renderer/VisRenderer_cl.h"

void VisionRenderLoop_cl::OnDoRenderLoop(void*) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  r.Record("scene", "VisionRenderLoop_cl");
  r.TriggerRenderHooks();
}

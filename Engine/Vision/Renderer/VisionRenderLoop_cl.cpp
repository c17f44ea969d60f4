#include "Vision/Renderer/VisionRenderLoop_cl.h"

#include "Vision/Renderer/VisRenderer_cl.h"

V_IMPLEMENT_DYNAMIC(VisionRenderLoop_cl, VTypedObject, nullptr)

void VisionRenderLoop_cl::OnDoRenderLoop(void*) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  r.Record("scene", "VisionRenderLoop_cl");
  r.TriggerRenderHooks();
}

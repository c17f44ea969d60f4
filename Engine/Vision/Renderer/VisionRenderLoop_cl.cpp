#include "Vision/Renderer/VisionRenderLoop_cl.h"

#include "Vision/Renderer/VisRenderHookEntries.h"
#include "Vision/Renderer/VisRenderer_cl.h"

void VisionRenderLoop_cl::OnDoRenderLoop(void*) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  r.Record("scene", "VisionRenderLoop_cl");
  int count = 0;
  const unsigned int* entries = GetRenderHookEntries(count);
  for (int i = 0; i < count; ++i) r.TriggerRenderHook(entries[i]);
}

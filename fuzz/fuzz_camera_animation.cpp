// Feeds arbitrary bytes to the camera animation reader and evaluates what it accepts.
#include <cstddef>
#include <cstdint>

#include "Base/VBaseLog.h"
#include "Base/VChunkFile.h"
#include "CutScene/MaxCameraAnimation.h"
#include "CutScene/MaxCameraAnimationModifier.h"
#include "Plugin/CDebugLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VChunkFile in;
  in.OpenFromMemory(data, size);
  MaxCameraAnimationModifier owner;
  MaxCameraAnimation a(&owner, 0, "fuzz", "fuzz");
  if (!a.Read(in)) return 0;
  a.SetKeyOffset(hkvVec3(10, 20, 30));
  for (float t : {-1.0f, 0.0f, 0.25f, 1.0f, 1e6f}) {
    a.SetLocalTime(t);
    a.Evaluate(0.01f);
  }
  VChunkFile out;
  out.CreateInMemory();
  if (!a.Write(out)) __builtin_trap();
  return 0;
}

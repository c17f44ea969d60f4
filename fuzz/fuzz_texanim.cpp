// Texture-animation descriptions from arbitrary bytes: the reader refuses or reads
// every frame; the frame shown at a few times stays within the frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Vision/Renderer/VTexAnimInfo.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VTexAnimInfo description;
  if (description.ParseText(reinterpret_cast<const char*>(data), size, "fuzz.texanim")) {
    TextureAnimInfo_t info;
    info.m_Frames.resize((size_t)description.GetFrameCount());
    info.m_fFrameTime = description.GetFrameTime();
    info.m_bLoop = description.IsLooping();
    for (float t : {0.0f, 0.37f, 12.5f, 1e9f}) {
      const int frame = info.GetFrameIndexAt(t);
      if (frame >= info.GetFrameCount() || (info.GetFrameCount() > 0 && frame < 0)) abort();
    }
  }
  Vision::Error.ClearRecords();
  return 0;
}

// Screen messages and debug lines. Headless: each call is recorded in the
// renderer's frame record (and the recorder channel "screen" for messages).
#pragma once

#include "Base/hkvMath.h"

class VISION_APIFUNC VisMessage_cl {
 public:
  static VisMessage_cl& GetInstance();
  // Prints a formatted line at screen position (x, y); font is the engine's font slot.
  void Print(int font, int x, int y, const char* format, ...) __attribute__((format(printf, 5, 6)));
  void DrawLine(const hkvVec3& from, const hkvVec3& to, VColorRef color, float width = 1.0f);
};

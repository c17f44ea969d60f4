/*
 * Turns on-screen text and lines into entries of the renderer's frame record; no pixels are drawn
 * here. Text is also written to the trace.
 */
#include "Vision/Renderer/VisMessage_cl.h"

#include <cstdarg>
#include <cstdio>

#include "Base/VTrace.h"
#include "Vision/Renderer/VisRenderer_cl.h"

// Screen messages and lines.
VisMessage_cl& VisMessage_cl::GetInstance() {
  static VisMessage_cl s;
  return s;
}

void VisMessage_cl::Print(int font, int x, int y, const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  // Output is cut to 1023 characters plus the terminator, and a null format yields an empty
  // message.
  vsnprintf(buf, sizeof(buf), format ? format : "", args);
  va_end(args);
  const float v[3] = {(float)font, (float)x, (float)y};
  VisRenderer_cl::GetInstance().Record("message", buf, v, 3);
  VTrace::Addf("screen", "(%d,%d) %s", x, y, buf);
}

void VisMessage_cl::DrawLine(const hkvVec3& from, const hkvVec3& to, VColorRef color, float width) {
  const float v[8] = {from.x, from.y, from.z, to.x, to.y, to.z, (float)color.GetRGBA(), width};
  char text[32];
  // A float keeps just 24 significant bits, so the colour in v may be rounded; this hex text is
  // exact.
  snprintf(text, sizeof(text), "%08X", color.GetRGBA());
  VisRenderer_cl::GetInstance().Record("line", text, v, 8);
}


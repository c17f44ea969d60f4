/*
 * Printed lines and notices gather in one list, each stamped with the frame number last handed to
 * NewFrame, which also empties the list.
 */
#include "Vision/VisMessage_cl.h"

#include <cstdarg>
#include <cstdio>

void VisMessage_cl::Print(int x, int y, const char* format, ...) {
  if (!format) return Add(0, x, y, "");
  char buf[2048];
  va_list args;
  va_start(args, format);
  // Text longer than 2047 characters is cut there, since the buffer also holds the terminating
  // zero.
  vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  Add(0, x, y, buf);
}

void VisMessage_cl::Print(int layer, int x, int y, const char* format, ...) {
  if (!format) return Add(layer, x, y, "");
  char buf[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  Add(layer, x, y, buf);
}

void VisMessage_cl::Add(int layer, int x, int y, const char* text) {
  // No colour is given here, so the line keeps the struct's default.
  m_Messages.push_back({m_iFrame, layer, x, y, text});
  if (m_bEcho) printf("  [screen %d,%d] %s\n", x, y, text);
}

void VisMessage_cl::Add(int, const char* text, VColorRef colour) {
  m_Messages.push_back({m_iFrame, -1, 0, 0, text ? text : "", colour.GetRGBA()});
  if (m_bEcho) printf("  [notice] %s\n", text ? text : "");
}

void VisMessage_cl::NewFrame(unsigned int frame) {
  m_iFrame = frame;
  m_Messages.clear();
}

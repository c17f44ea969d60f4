/*
 * Turns each debug shape into one entry of the renderer's frame record. The methods pack their
 * geometry and state into eight floats, and RecordShape adds the colour as text and passes the
 * entry to the VisRenderer_cl singleton.
 */
#include "Vision/Renderer/IVRenderInterface.h"

#include <cstdio>

#include "Vision/Renderer/VisRenderer_cl.h"

namespace {
void RecordShape(const char* kind, VColorRef color, const float* values, int count) {
  // Eight hexadecimal digits and the terminating zero take 9 of the 16 bytes, so the text is never
  // cut; an ARGB value of 0x80FF0000 gives "80FF0000".
  char text[16];
  snprintf(text, sizeof(text), "%08X", (unsigned)color.GetARGB());
  VisRenderer_cl::GetInstance().Record(kind, text, values, count);
}
}  // namespace

void IVRenderInterface::RenderBox(const hkvVec3* pCorners, VColorRef color, const VSimpleRenderState_t& state, unsigned int flags) {
  if (!pCorners) return;
  // Corners 0 and 7 are diagonally opposite in the documented order, so they fix an unturned box:
  // one from (0,0,0) to (2,3,4) records exactly these two points. The array must hold eight
  // corners, though only these two are read.
  const float v[8] = {pCorners[0].x, pCorners[0].y, pCorners[0].z, pCorners[7].x, pCorners[7].y, pCorners[7].z,
                      (float)state.m_iPacked, (float)flags};
  RecordShape("box", color, v, 8);
}

void IVRenderInterface::RenderSphere(const hkvVec3& centre, float radius, VColorRef color, const VSimpleRenderState_t& state,
                                     unsigned int flags, int tessU, int tessV) {
  const float v[8] = {centre.x, centre.y, centre.z, radius, (float)state.m_iPacked, (float)flags, (float)tessU, (float)tessV};
  RecordShape("sphere", color, v, 8);
}

void IVRenderInterface::RenderCylinder(const hkvVec3& position, const hkvVec3& axis, float radius, VColorRef color,
                                       const VSimpleRenderState_t& state, unsigned int) {
  // Position, axis, radius and state fill all eight values, so the flags are left out of the
  // entry.
  const float v[8] = {position.x, position.y, position.z, axis.x, axis.y, axis.z, radius, (float)state.m_iPacked};
  RecordShape("cylinder", color, v, 8);
}

void IVRenderInterface::RenderCone(const hkvVec3& tip, const hkvVec3& axis, float halfAngle, VColorRef color, const VSimpleRenderState_t& state,
                                   unsigned int) {
  const float v[8] = {tip.x, tip.y, tip.z, axis.x, axis.y, axis.z, halfAngle, (float)state.m_iPacked};
  RecordShape("cone", color, v, 8);
}
